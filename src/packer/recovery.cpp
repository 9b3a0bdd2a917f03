#include "packer/recovery.h"

#include <string>

#include "console/screen.h"
#include "packer/diagnostics.h"
#include "packer/failures.h"
#include "packer/held_files.h"
#include "packer/interruption.h"
#include "packer/journal.h"
#include "packer/marriage.h"
#include "packer/report.h"
#include "packer/undo.h"
#include "platform/dos/dos.h"

namespace {

constexpr const char* kPlayerFile = "PLAYER.DAT";
constexpr const char* kDataDirectory = "";

// The journal stays for a person to read.
int unrecoverable(const std::string& why) {
    releaseTerminationSignals();
    diagnose(why);
    const FailureRow& row = failureRow(Failure::CannotRecover);
    showError(g_screen, row.message, row.number);
    return row.exitCode;
}

std::string playerNameFor(const FoundJournal& found) {
    const dos::Result<dos::Entry> entry = dos::query(kPlayerFile);
    if (entry && entry->found == dos::Found::Exists) return entry->spelling;
    return dos::inCaseStyleOf(kPlayerFile, found.name);
}

// The new player file is on disk: what was left is the marriage file, the
// held mail and the temporary file, if it is still ours. A marriage file
// that can't be written, or held mail that stays, is told of, as the run
// itself would have gone on after it.
dos::Status rollForward(const JournalContents& contents, const std::string& playerName) {
    if (contents.newMarriedSlot) {
        if (const dos::Status saved = writeMarriageFile(*contents.newMarriedSlot); !saved) diagnose(saved.error());
    }
    for (const dos::Error& problem : dropHeldFiles(contents)) diagnose(problem);
    if (findOriginal(contents, playerName) != OriginalAt::TempFile) return {};
    return dos::deleteFile(contents.tempName);
}

// A signal that came during the recovery ends the program instead of a run.
std::optional<int> goOn() {
    if (stopRequested()) return 1;
    releaseTerminationSignals();
    return std::nullopt;
}

dos::Status dropEmptyJournal(const FoundJournal& found) {
    if (const dos::Status removed = dos::deleteFile(found.name); !removed) return removed;
    return dos::syncDirectory(kDataDirectory);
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
        return goOn();
    }
    const JournalContents& contents = *found.contents;
    const std::string playerName = playerNameFor(found);
    if (!contents.committed && findOriginal(contents, playerName) == OriginalAt::Nowhere) {
        return unrecoverable(found.name + ": the original player data is neither " + playerName + " nor " +
                             contents.tempName);
    }
    dos::Result<Journal> journal = Journal::resume(found.name, contents);
    if (!journal) return unrecoverable(dos::describe(journal.error()));
    const dos::Status recovered =
        contents.committed ? rollForward(contents, playerName) : undoRun(*journal, playerName).status;
    if (!recovered) return unrecoverable(dos::describe(recovered.error()));
    if (const dos::Status removed = journal->remove(); !removed) diagnose(removed.error());
    diagnose(found.name + (contents.committed ? ": an interrupted run was finished" : ": an interrupted run was undone"));
    return goOn();
}
