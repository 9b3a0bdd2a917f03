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
#include "packer/recovery/disk_state.h"
#include "packer/recovery/held_files.h"
#include "packer/recovery/marriage_update.h"
#include "packer/recovery/recovery_decision.h"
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

bool tempFileThere(const JournalContents& contents, const DiskState& disk) {
    return disk.original && disk.original->ours && disk.original->path == contents.tempName;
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

// The new player file is on disk and the marriage saved: what is left is
// the held mail and the temporary file if it is still ours, its removal on
// disk before the journal's. A backup keeps the held mail and the temporary
// file, and its note is written last.
dos::Status rollForward(Journal& journal, const DiskState& disk, const std::string& playerName) {
    const JournalContents& contents = journal.contents();
    if (keepsBackup(contents)) {
        if (tempFileThere(contents, disk)) {
            if (const dos::Status kept = keepOriginal(journal, playerName); !kept) return kept;
        }
        return writeRestoreNote(journal.contents(), playerName);
    }
    dropHeld(contents);
    if (!tempFileThere(contents, disk)) return {};
    const dos::Result<std::optional<TempPlace>> place = journaledTempPlace(contents.tempName, contents.tempFolder);
    if (!place) return place.error();
    if (!*place) return {};
    if (const dos::Status removed = deleteTemp(**place); !removed) return removed;
    return syncTempPlace(**place);
}

// The number is decided once: a backup's link is made for the write that follows.
MarriageUpdate saveMarriage(Journal& journal, bool runUnfinished) {
    const std::optional<std::int32_t> slot = journaledSlotToSave(journal.contents(), runUnfinished);
    if (!slot) return MarriageUpdate::Left;
    if (keepsBackup(journal.contents())) {
        if (const dos::Status kept = backUpMarriage(journal); !kept) {
            diagnose(kept.error());
            return MarriageUpdate::Failed;
        }
    }
    return saveNewSlot(*slot);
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
    holdTerminationSignals();
    if (!found.contents) {
        if (const dos::Status dropped = dropEmptyJournal(found); !dropped) return unrecoverable(dos::describe(dropped.error()));
        return endIfStopped();
    }
    const JournalContents& contents = *found.contents;
    const std::string playerName = playerNameFor(found);
    const DiskState disk = lookAtDisk(contents, playerName);
    const RecoveryDecision decision = decideRecovery(contents, disk);
    if (decision == RecoveryDecision::Stop) {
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
    // A committed run's marriage is saved before anything else.
    const bool unfinished = decision == RecoveryDecision::RollForward && tempFileThere(contents, disk);
    if (decision != RecoveryDecision::Undo && saveMarriage(*journal, unfinished) == MarriageUpdate::Failed) {
        return marriageNotSaved(found.name);
    }
    dos::Status recovered;
    if (decision == RecoveryDecision::RollForward) recovered = rollForward(*journal, disk, playerName);
    if (decision == RecoveryDecision::Undo) recovered = undoRun(*journal, playerName).status;
    if (decision == RecoveryDecision::Forget && !keepsBackup(contents)) dropHeld(contents);
    if (!recovered) {
        diagnose(recovered.error());
        tellUnfinished("the interrupted run could not be finished or undone", journal->contents(), playerName,
                       found.name);
        return unrecoverable(found.name + ": left as it is");
    }
    if (const dos::Status removed = journal->remove(); !removed) diagnose(removed.error());
    diagnose(found.name + doneText(decision));
    return endIfStopped();
}
