#include "packer/recovery/recovery.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "packer/base/diagnostics.h"
#include "packer/base/failures.h"
#include "packer/base/interruption.h"
#include "packer/base/names.h"
#include "packer/game/temp_name.h"
#include "packer/journal/journal.h"
#include "packer/recovery/backup.h"
#include "packer/recovery/held_files.h"
#include "packer/recovery/marriage_update.h"
#include "packer/recovery/recovery_plan.h"
#include "packer/recovery/temp_access.h"
#include "packer/recovery/undo.h"
#include "packer/recovery/whereabouts.h"
#include "packer/report/report.h"
#include "platform/dos/dos.h"

namespace {

// The journal stays for a person to read.
int unrecoverable(const std::string& why) {
    releaseTerminationSignals();
    diagnose(why);
    return showFailure(Failure::CannotRecover);
}

std::string playerNameFor(const FoundJournal& found) {
    const dos::Result<dos::Entry> entry = dos::query(kPlayerFile);
    if (entry && entry->found == dos::Found::Exists) return entry->spelling;
    return dos::inCaseStyleOf(kPlayerFile, found.name);
}

// Held mail that stays is told of, as the run itself would have gone on after it.
void dropHeld(const JournalContents& contents) {
    for (const std::string& problem : dropHeldFiles(contents)) diagnose(problem);
}

// The original goes into the backup, as the run would have moved it; where
// it can't, it stays as the temporary file, told of.
dos::Status keepOriginal(Journal& journal, const std::string& playerName) {
    const dos::Status kept = backUpOriginal(journal, playerName);
    if (kept || kept.error().err != EXDEV) return kept;
    diagnose(originalStaysText(journal.contents(), playerName));
    return {};
}

// A backup's link is made for the write that follows.
MarriageUpdate saveMarriage(Journal& journal, std::int32_t slot) {
    if (keepsBackup(journal.contents())) {
        if (const dos::Status kept = backUpMarriage(journal); !kept) {
            diagnose(kept.error());
            return MarriageUpdate::Failed;
        }
    }
    return saveNewSlot(slot);
}

// The temporary file's removal is on disk before the journal's; it goes only
// from the folder the run journaled.
dos::Status dropTempFile(const JournalContents& contents) {
    const dos::Result<std::optional<TempPlace>> place = journaledTempPlace(contents.tempName, contents.tempFolder);
    if (!place) return place.error();
    if (!*place) return {};
    if (const dos::Status removed = deleteTemp(**place); !removed) return removed;
    return syncTempPlace(**place);
}

struct Finished {
    dos::Status status;
    bool marriageKept = false;  // "MARRAGE.DAT" still holds the old number
};

// A committed run's steps, in the plan's order; the journal's removal is left to the end.
Finished finishCommitted(Journal& journal, const RecoveryPlan& plan) {
    for (const RecoveryStep& step : plan.steps) {
        dos::Status taken;
        switch (step.kind) {
        case RecoveryStepKind::SaveMarriage:
            if (saveMarriage(journal, *step.slot) == MarriageUpdate::Failed) return {{}, true};
            break;
        case RecoveryStepKind::BackUpOriginal: taken = keepOriginal(journal, plan.playerName); break;
        case RecoveryStepKind::WriteRestoreNote: taken = writeRestoreNote(journal.contents(), plan.playerName); break;
        case RecoveryStepKind::DropHeldMail: dropHeld(journal.contents()); break;
        case RecoveryStepKind::DeleteTempFile: taken = dropTempFile(journal.contents()); break;
        default: break;
        }
        if (!taken) return {taken, false};
    }
    return {};
}

// A signal that came during the recovery ends the program instead of a run.
std::optional<int> endIfStopped() {
    if (stopRequested()) return 1;
    releaseTerminationSignals();
    return std::nullopt;
}

dos::Status dropEmptyJournal(const FoundJournal& found) {
    if (const dos::Status removed = dos::deleteFile(found.name); !removed) return removed;
    return dos::syncDirectory(kDataDirectory);
}

const char* doneText(RecoveryDecision decision) {
    switch (decision) {
    case RecoveryDecision::RollForward: return ": an interrupted run was finished";
    case RecoveryDecision::Undo: return ": an interrupted run was undone";
    default: return ": an interrupted run had finished, and the player file has changed since; its journal was removed";
    }
}

// The marriage file that can't be saved keeps the journal, so the next run
// tries again; nothing is packed meanwhile.
int marriageNotSaved(const std::string& journalName) {
    releaseTerminationSignals();
    diagnose("MARRAGE.DAT keeps its old number; " + journalName + " is kept, and the next run saves it");
    showFailure(Failure::CannotSaveMarriage);
    return 1;
}

}  // namespace

std::optional<int> recoverInterruptedRun() {
    dos::Result<std::optional<FoundJournal>> read = readJournal();
    if (!read) return unrecoverable(dos::describe(read.error()));
    if (!*read) return std::nullopt;
    const FoundJournal& found = **read;
    if (found.refused) return unrecoverable(found.name + ": " + *found.refused);
    holdTerminationSignals();
    if (!found.contents) {
        if (const dos::Status dropped = dropEmptyJournal(found); !dropped) return unrecoverable(dos::describe(dropped.error()));
        return endIfStopped();
    }
    const JournalContents& contents = *found.contents;
    const std::string playerName = playerNameFor(found);
    const RecoveryPlan plan = planRecovery(found, playerName);
    if (plan.disk.tempAccess == TempAccess::Linked) return unrecoverable(found.name + ": " + kLinkedTempPath);
    if (plan.decision == RecoveryDecision::Stop) {
        return unrecoverable(found.name + ": the original player data is neither " + playerName + " nor " +
                             contents.tempName + " (" + whatTheFilesHold(contents, playerName) + ")");
    }
    // The journal says what is on disk before anything more changes.
    dos::Result<Journal> journal = Journal::resume(found.name, contents);
    if (!journal) {
        diagnose(journal.error());
        tellUnfinished("the journal of an interrupted run can't be rewritten", contents, playerName, found.name);
        return unrecoverable(found.name + ": left as it is");
    }
    dos::Status recovered;
    if (plan.decision == RecoveryDecision::Undo) {
        recovered = undoRun(*journal, playerName, plan.steps).status;
    } else {
        const Finished finished = finishCommitted(*journal, plan);
        if (finished.marriageKept) return marriageNotSaved(found.name);
        recovered = finished.status;
    }
    if (!recovered) {
        diagnose(recovered.error());
        tellUnfinished("the interrupted run could not be finished or undone", journal->contents(), playerName,
                       found.name);
        return unrecoverable(found.name + ": left as it is");
    }
    if (const dos::Status removed = journal->remove(); !removed) diagnose(removed.error());
    diagnose(found.name + doneText(plan.decision));
    return endIfStopped();
}
