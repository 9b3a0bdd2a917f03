#include <cstdint>
#include <string>

#include "packer/packing_run.h"

namespace {

constexpr std::int16_t kDonePauseTicks = 18;

}  // namespace

// A marriage file that holds no number is left as it is; one that couldn't
// be read would now name the wrong slot, which the operator must hear of.
// One that can't be written keeps the journal, so the next run writes it.
void PackingRun::saveMarriage() {
    if (marriage_.whyUnreadable) {
        report(diagnosed(Failure::CannotSaveMarriage, *marriage_.whyUnreadable));
        return;
    }
    const std::optional<std::int32_t> slot = marriageToSave();
    if (!slot) return;
    if (numberStays()) {
        marriageSaved_ = true;
        return;
    }
    // The old file keeps a name in the backup, or it isn't replaced.
    if (const dos::Status kept = options_.backup ? backUpMarriage(journal_) : dos::Status{}; !kept) {
        report(diagnosed(Failure::CannotSaveMarriage, kept.error()));
        keepJournal_ = true;
        diagnose("MARRAGE.DAT keeps its old number; " + journal_.name() + " is kept, and the next run saves it");
        return;
    }
    showStatus("Writing Marrage Data File");
    // The file is read again only once its lease is let go: the run's own open would break it.
    if (saveNewSlot(*slot, [this] { leases_.release(kMarriageFile); }) == MarriageUpdate::Failed) {
        report(Failure::CannotSaveMarriage);
        keepJournal_ = true;
        diagnose("MARRAGE.DAT keeps its old number; " + journal_.name() + " is kept, and the next run saves it");
        return;
    }
    marriageSaved_ = true;
}

std::optional<JournaledMarriage> PackingRun::journaledMarriage() const {
    const std::optional<std::int32_t> slot = marriageToSave();
    if (!slot || !marriage_.marriedSlot || !marriage_.stamp || numberStays()) return std::nullopt;
    std::optional<std::uint32_t> checksum;
    if (marriage_.content && marriage_.content->size == marriage_.stamp->size) checksum = marriage_.content->checksum;
    return JournaledMarriage{marriage_.marriedSlot, *slot, marriage_.stamp, checksum};
}

// Committed: the files kept for an undo go. One that stays is told of; it
// lies in the run's folder, where no player reads it.
void PackingRun::dropHeldMail() {
    for (const std::string& problem : dropHeldFiles(journal_.contents())) diagnose(problem);
}

// What the commit promises to write, so a recovery writes the same.
// A read-only file that holds its number still is right as it is: no write
// is tried, so none fails.
bool PackingRun::numberStays() const {
    return marriage_.readOnly && marriage_.marriedSlot && plan_.newMarriedSlot == marriage_.marriedSlot;
}

std::optional<std::int32_t> PackingRun::marriageToSave() const {
    if (marriage_.whyUnreadable || marriage_.marriageFound == 0) return std::nullopt;
    return plan_.newMarriedSlot;
}

// Its stream is still open; the file goes all the same. Its removal is on
// disk before the journal's, or a power cut could bring it back with no
// journal to say whose it is; where that can't be made sure, the journal
// stays and the next run removes the file again.
void PackingRun::removeTempFile() {
    showStatus("Removing Temp File(s)");
    if (leases_.brokenOn(playerName_)) {
        keepOpenedOriginal();
        return;
    }
    if (const dos::Status removed = deleteTemp(tempPlace_); !removed) {
        report(diagnosed(Failure::CannotRemoveTempFile, removed.error()));
        tempFileLeft_ = true;
        return;
    }
    if (const dos::Status synced = syncTempPlace(tempPlace_); !synced) {
        diagnose(synced.error());
        diagnose(journal_.name() + " is kept, as the removal of " + *tempName_ +
                 " may not be on disk yet; the next run tidies it up");
        keepJournal_ = true;
    }
}

// A game that opened the player file as the packed one took its name has
// the original open, and may write to it: its last name stays, for the
// operator to see to.
void PackingRun::keepOpenedOriginal() {
    report(Failure::CannotRemoveTempFile);
    diagnose("a process had " + playerName_ + " open as the packed file took its name; the file it has stays as " +
             *tempName_);
    tempFileLeft_ = true;
}

// Instead of its removal the temporary file, now the original's only name,
// goes into the backup. Where it can't go it stays, told of; where it could
// but didn't, the journal stays for the next run to move it.
void PackingRun::keepOriginal() {
    showStatus("Keeping Backup");
    const dos::Status kept = backUpOriginal(journal_, playerName_);
    if (kept) return;
    diagnose(kept.error());
    const dos::Result<bool> temp = tempExists(tempPlace_);
    tempFileLeft_ = !temp || *temp;
    if (kept.error().err == EXDEV) {
        diagnose(originalStaysText(journal_.contents(), playerName_));
        return;
    }
    diagnose(journal_.name() + " is kept, and the next run finishes the backup in " + folders_.runPath());
    keepJournal_ = true;
}

void PackingRun::writeNote() {
    const dos::Status written = writeRestoreNote(journal_.contents(), playerName_);
    if (written) return;
    diagnose(written.error());
    diagnose(journal_.name() + " is kept, and the next run writes " + folders_.runPath() + "/" + kRestoreNote);
    keepJournal_ = true;
}

// A journal that stays behind a completed run is found complete by the next
// one, which only deletes it.
void PackingRun::removeJournal() {
    if (keepJournal_) return;
    if (const dos::Status removed = journal_.remove(); !removed) {
        diagnose(removed.error());
        diagnose(journal_.name() + " may stay behind a completed run; the next run tidies it up");
    }
}

RunSummary PackingRun::summary() const {
    RunSummary outcome;
    if (const dos::Result<std::string> here = dos::currentDirectoryPath()) outcome.directory = *here;
    outcome.records = recordCount_;
    outcome.kept = compacted_.keptCount;
    outcome.mailMoved = compacted_.mail.moved;
    outcome.mailDeleted = compacted_.mail.deleted;
    outcome.mailSetAside = compacted_.mail.setAside;
    if (marriage_.whyUnreadable) {
        outcome.marriage = RunSummary::Marriage::Unreadable;
    } else if (marriage_.marriageFound == 0) {
        outcome.marriage = RunSummary::Marriage::None;
    } else if (!marriage_.marriedSlot) {
        outcome.marriage = RunSummary::Marriage::NoNumber;
    } else {
        outcome.marriage = marriageSaved_ ? RunSummary::Marriage::Saved : RunSummary::Marriage::NotSaved;
    }
    outcome.marriedSlot = marriage_.marriedSlot;
    outcome.newMarriedSlot = marriageToSave();
    if (tempFileLeft_) outcome.tempFileLeft = *tempName_;
    return outcome;
}

void PackingRun::cleanUp() {
    showStatus("Cleaning Up");
    leases_.releaseAll();
    (void)player_.close();
    (void)temp_.close();
    tempName_.reset();
    titleBlock_.reset();
    releaseTerminationSignals();
}

void PackingRun::finish() {
    if (stopRequested()) {
        takeWindowOff();
        return;
    }
    showStatus("Done");
    TextScreen::delayTicks(kDonePauseTicks);
    window_.implode();
    TextScreen::setCursorShape(kShownStart, kShownEnd);
    g_screen.gotoXY(startColumn_, startRow_);
}

int PackingRun::stopBeforeWindow(Failure failure) {
    const int exitCode = showFailure(failure);
    if (player_.isOpen()) (void)player_.close();
    return exitCode;
}

int PackingRun::stop(Failure failure) {
    window_.hide();
    const int exitCode = showFailure(failure);
    TextScreen::setCursorShape(kShownStart, kShownEnd);
    releaseTerminationSignals();
    return exitCode;
}

// The partial new file goes first, replaced by the original; where that
// fails the operator learns where the players are.
int PackingRun::rollBack(Failure failure) {
    // The undo opens the files itself, which a lease held would refuse.
    leases_.releaseAll();
    (void)player_.close();
    (void)temp_.close();
    const bool playersBack = putBack(journal_, playerName_, &tempPlace_);
    const FailureRow& row = failureRow(failure);
    window_.hide();
    showError(g_screen, row.message, row.number);
    if (!playersBack) showError(g_screen, "Player data is in ", *tempName_, row.number);
    TextScreen::setCursorShape(kShownStart, kShownEnd);
    releaseTerminationSignals();
    return row.exitCode;
}

// Where the players can't be put back, the line says where they are, with
// the number of the roll-back's own failure.
int PackingRun::stopBySignal() {
    leases_.releaseAll();
    (void)player_.close();
    (void)temp_.close();
    if (!putBack(journal_, playerName_, &tempPlace_)) {
        window_.hide();
        showError(g_screen, "Player data is in ", *tempName_, failureRow(Failure::WriteError).number);
    }
    takeWindowOff();
    return 1;
}

// As in a stop: the window off the screen and the cursor shown again.
void PackingRun::takeWindowOff() {
    window_.hide();
    TextScreen::setCursorShape(kShownStart, kShownEnd);
}

void PackingRun::report(Failure failure) {
    window_.hide();
    showFailure(failure);
}
