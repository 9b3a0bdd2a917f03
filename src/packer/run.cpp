#include "packer/run.h"

#include <cstddef>
#include <cstdint>
#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "console/screen.h"
#include "packer/base/checksum.h"
#include "packer/base/diagnostics.h"
#include "packer/base/failures.h"
#include "packer/base/interruption.h"
#include "packer/base/names.h"
#include "packer/base/owners.h"
#include "packer/game/examined_player.h"
#include "packer/game/marriage.h"
#include "packer/game/temp_name.h"
#include "packer/journal/journal.h"
#include "packer/mail/compact.h"
#include "packer/mail/plan.h"
#include "packer/mail/run_folders.h"
#include "packer/recovery/held_files.h"
#include "packer/recovery/marriage_update.h"
#include "packer/recovery/roll_back.h"
#include "packer/report/report.h"
#include "packer/report/status_window.h"
#include "packer/report/summary.h"
#include "platform/dos/dos.h"
#include "window/window.h"

namespace {

constexpr std::size_t kTitleBlockBytes = 100;
constexpr std::int16_t kDonePauseTicks = 18;

// A start line below the end line hides the cursor. It comes back in a fixed
// shape, whatever shape it had before the run.
constexpr std::uint8_t kHiddenStart = 3, kHiddenEnd = 0;
constexpr std::uint8_t kShownStart = 7, kShownEnd = 8;

std::unique_ptr<char[]> makeTitleBlock() {
    constexpr std::string_view title = kStatusTitle;
    static_assert(title.size() < kTitleBlockBytes, "the title and its end fit the block");
    auto block = std::make_unique<char[]>(kTitleBlockBytes);
    title.copy(block.get(), title.size());
    return block;
}

// The failure, once the operator has been outcome why.
Failure diagnosed(Failure failure, const dos::Error& why) {
    diagnose(why);
    return failure;
}

class PackingRun {
public:
    PackingRun();
    int perform();

private:
    std::optional<Failure> testPlayerFile();
    std::optional<Failure> checkMail();
    std::optional<Failure> moveAside();
    std::optional<Failure> nameAside();
    std::optional<Failure> openPlayerStreams();
    std::optional<std::int32_t> marriageToSave() const;
    std::optional<JournaledMarriage> journaledMarriage() const;
    std::optional<Failure> checkCopied();
    std::optional<Failure> commit();
    std::optional<Failure> putPackedInPlace();
    void saveMarriage();
    void dropHeldMail();
    void removeTempFile();
    void removeJournal();
    RunSummary summary() const;
    void cleanUp();
    void finish();

    // Failures before the window opened leave screen and cursor as they were
    // but for the error line; later ones take the window off first.
    int stopBeforeWindow(Failure failure);
    int stop(Failure failure);
    // Failures once the player file was moved aside put everything back first.
    int rollBack(Failure failure);
    // Stopped by a signal: everything put back, without an error line.
    int stopBySignal();
    void takeWindowOff();
    void report(Failure failure);

    std::unique_ptr<char[]> titleBlock_;
    TextWindow window_;
    std::uint8_t startColumn_;
    std::uint8_t startRow_;
    std::time_t started_;
    std::string playerName_ = kPlayerFile;  // as spelt in the directory, so the new file is spelt alike
    dos::File player_;
    OriginalPlayers original_;
    std::int64_t recordCount_ = 0;
    DeletedSlots deleted_;  // as the one read before anything changed found them
    WorkPlan plan_;
    std::optional<std::string> tempName_;
    std::string packedName_;  // the new player file, beside the original until it takes its name
    dos::File temp_;
    dos::FileVersion tempVersion_;  // the original as the loop began to read it
    Journal journal_;
    RunFolders folders_;
    MarriageFile marriage_;
    CompactResult compacted_;
    // The marriage could not be saved: the journal stays for the next run to save it.
    bool keepJournal_ = false;
    bool marriageSaved_ = false;
    bool tempFileLeft_ = false;
};

// The window comes first of all, saving the screen as the run found it.
PackingRun::PackingRun()
    : titleBlock_(makeTitleBlock()),
      window_(kStatusRect, kStatusFrameChars, kStatusFrameAttrs, kStatusStyle, titleBlock_.get(), 1),
      startColumn_(static_cast<std::uint8_t>(g_screen.whereX())),
      startRow_(static_cast<std::uint8_t>(g_screen.whereY())),
      started_(std::time(nullptr)) {}

int PackingRun::perform() {
    if (const std::optional<Failure> failure = testPlayerFile()) return stopBeforeWindow(*failure);
    TextScreen::setCursorShape(kHiddenStart, kHiddenEnd);
    window_.explode();
    if (const std::optional<Failure> failure = moveAside()) return stop(*failure);
    // A name made before its sync failed is taken back like every later step.
    if (const std::optional<Failure> failure = nameAside()) return rollBack(*failure);
    if (const std::optional<Failure> failure = openPlayerStreams()) return rollBack(*failure);
    announceMarriageFile(marriage_);
    // The plan came before the marriage file was read: the loop follows the married slot itself.
    plan_.marriedSlot = marriage_.marriedSlot;
    compacted_ = compactRecords(temp_, player_, plan_, folders_, journal_);
    if (compacted_.interrupted) return stopBySignal();
    if (compacted_.recordError) {
        diagnose(*compacted_.recordError);
        return rollBack(Failure::WriteError);
    }
    if (const std::optional<Failure> failure = checkCopied()) return rollBack(*failure);
    if (const std::optional<Failure> failure = putPackedInPlace()) return rollBack(*failure);
    if (const std::optional<Failure> failure = commit()) return rollBack(*failure);
    if (compacted_.mailErrorCount != 0) report(Failure::MailError);
    saveMarriage();
    dropHeldMail();
    removeTempFile();
    removeJournal();
    keepSummary(summary());
    cleanUp();
    finish();
    return 1;
}

std::optional<Failure> PackingRun::testPlayerFile() {
    ExaminedPlayerFile examined = examinePlayerFile();
    if (examined.why) diagnose(*examined.why);
    if (examined.failure) return examined.failure;
    playerName_ = examined.spelling;
    original_.identity = examined.identity;
    original_.checksum = examined.checksum;
    recordCount_ = examined.recordCount;
    deleted_ = std::move(examined.deleted);
    return std::nullopt;
}

// Nothing has changed yet, and nothing will when a mail file couldn't follow.
std::optional<Failure> PackingRun::checkMail() {
    plan_ = planSlots(deleted_, std::nullopt, playerName_);
    if (!plan_.refusal) return std::nullopt;
    diagnose(*plan_.refusal + "; nothing was changed");
    return Failure::UnmovableMail;
}

std::optional<Failure> PackingRun::moveAside() {
    showStatus("Creating Temp Player Data File");
    if (const std::optional<Failure> failure = checkMail()) return failure;
    folders_ = RunFolders(started_, playerName_);
    tempName_ = makeTempName(kTempDirectory, kTempPrefix);
    if (!tempName_) return Failure::NoTempName;
    // Read before anything changes: a number that can't be read now would
    // name another player once the slots move.
    marriage_ = lookAtMarriageFile();
    if (marriage_.mayHoldNumber) {
        diagnose(*marriage_.whyUnreadable);
        diagnose("MARRAGE.DAT can't be read, so its player's new slot can't be known; nothing was changed");
        return Failure::WriteError;
    }
    // The journal comes first, so whatever follows can be undone after a
    // crash; from here on no signal cuts a step.
    holdTerminationSignals();
    const dos::Result<dos::DirectoryId> directory = dos::identifyDirectory("");
    if (!directory) {
        diagnose(directory.error());
        return Failure::CannotRename;
    }
    original_.directory = *directory;
    packedName_ = dos::inCaseStyleOf(kPackedName, playerName_);
    dos::Result<Journal> journal = Journal::begin(*tempName_, packedName_, original_, playerName_);
    if (!journal) {
        diagnose(journal.error());
        return Failure::CannotRename;
    }
    journal_ = std::move(*journal);
    return std::nullopt;
}

// The original keeps its name for the whole run, so the game never finds it
// missing: the temporary name is a second one. Where the file system allows
// no such link, it is moved aside instead. Either way the temporary name is
// on disk before anything relies on it.
std::optional<Failure> PackingRun::nameAside() {
    dos::Status named = dos::linkFile(playerName_, *tempName_);
    const int err = named ? 0 : named.error().err;
    if (err == EPERM || err == EOPNOTSUPP || err == EMLINK) named = dos::renameFile(playerName_, *tempName_);
    if (named) named = dos::syncDirectory(directoryOf(*tempName_));
    if (!named) return diagnosed(Failure::CannotRename, named.error());
    return std::nullopt;
}

std::optional<Failure> PackingRun::openPlayerStreams() {
    showStatus("Opening Temp Player Data File");
    dos::Result<dos::File> temp = dos::openFile(*tempName_, dos::OpenMode::ReadBinary);
    if (!temp) return diagnosed(Failure::CannotOpenTempFile, temp.error());
    temp_ = std::move(*temp);
    const dos::Result<dos::FileVersion> version = temp_.version();
    if (!version) return diagnosed(Failure::CannotOpenTempFile, version.error());
    tempVersion_ = *version;
    showStatus("Opening Player Data File for Writing");
    dos::Result<dos::File> player = dos::openFile(packedName_, dos::OpenMode::CreateBinary);
    if (!player) return diagnosed(Failure::CannotCreatePlayerFile, player.error());
    player_ = std::move(*player);
    if (const dos::Status owned = keepOwnership(player_, temp_); !owned) {
        return diagnosed(Failure::CannotCreatePlayerFile, owned.error());
    }
    return std::nullopt;
}

// The records copied must be those read before the run: the journal tells
// the original by that content, and the plan moved the mail by those slots.
// A write through a handle the game opened before the run, once the loop
// had read that part, changes no checksum but would be lost with the
// original: the file's size and change time tell of it.
std::optional<Failure> PackingRun::checkCopied() {
    if (compacted_.copied != FileCheck{original_.identity.size, original_.checksum}) {
        diagnose(*tempName_ + " is not the " + playerName_ + " read before the run began: it changed meanwhile");
        return Failure::WriteError;
    }
    const dos::Result<dos::FileVersion> now = temp_.version();
    if (!now) return diagnosed(Failure::WriteError, now.error());
    if (*now == tempVersion_) return std::nullopt;
    diagnose(playerName_ + " was written to while the run read it; the run is put back so nothing written is lost");
    return Failure::WriteError;
}

// The new player file is on disk: the commit line says so, with its
// content (as the loop wrote it) and what is to become of the marriage, so
// a recovery can tell whether the packed file is still in place.
std::optional<Failure> PackingRun::commit() {
    if (const dos::Status committed = journal_.commit(compacted_.packed, journaledMarriage()); !committed) {
        return diagnosed(Failure::WriteError, committed.error());
    }
    return std::nullopt;
}

// The packed file, whole and on disk, takes the player file's name in one
// step, the original keeping its temporary one: a game opening the player
// file finds the one or the other. Where it can't, the run is rolled back as
// for a write that failed; the commit comes only once it is in place, so
// nothing after the commit is ever undone.
std::optional<Failure> PackingRun::putPackedInPlace() {
    dos::Status placed = dos::replaceFile(packedName_, playerName_);
    if (placed) placed = dos::syncDirectory(kDataDirectory);
    if (!placed) return diagnosed(Failure::WriteError, placed.error());
    return std::nullopt;
}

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
    showStatus("Writing Marrage Data File");
    if (saveNewSlot(*slot) == MarriageUpdate::Failed) {
        report(Failure::CannotSaveMarriage);
        keepJournal_ = true;
        diagnose("MARRAGE.DAT keeps its old number; " + journal_.name() + " is kept, and the next run saves it");
        return;
    }
    marriageSaved_ = true;
}

std::optional<JournaledMarriage> PackingRun::journaledMarriage() const {
    const std::optional<std::int32_t> slot = marriageToSave();
    if (!slot || !marriage_.marriedSlot || !marriage_.stamp) return std::nullopt;
    return JournaledMarriage{marriage_.marriedSlot, *slot, marriage_.stamp};
}

// Committed: the files kept for an undo go. One that stays is outcome of; it
// lies in the run's folder, where no player reads it.
void PackingRun::dropHeldMail() {
    for (const std::string& problem : dropHeldFiles(journal_.contents())) diagnose(problem);
}

// What the commit promises to write, so a recovery writes the same.
std::optional<std::int32_t> PackingRun::marriageToSave() const {
    if (marriage_.whyUnreadable || marriage_.marriageFound == 0) return std::nullopt;
    return compacted_.newMarriedSlot;
}

// Its stream is still open; the file goes all the same. Its removal is on
// disk before the journal's, or a power cut could bring it back with no
// journal to say whose it is; where that can't be made sure, the journal
// stays and the next run removes the file again.
void PackingRun::removeTempFile() {
    showStatus("Removing Temp File(s)");
    if (const dos::Status removed = dos::deleteFile(*tempName_); !removed) {
        report(diagnosed(Failure::CannotRemoveTempFile, removed.error()));
        tempFileLeft_ = true;
        return;
    }
    if (const dos::Status synced = dos::syncDirectory(directoryOf(*tempName_)); !synced) {
        diagnose(synced.error());
        diagnose(journal_.name() + " is kept, as the removal of " + *tempName_ +
                 " may not be on disk yet; the next run tidies it up");
        keepJournal_ = true;
    }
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
    (void)player_.close();
    (void)temp_.close();
    const bool playersBack = putBack(journal_, playerName_);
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
    (void)player_.close();
    (void)temp_.close();
    if (!putBack(journal_, playerName_)) {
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

}  // namespace

void announceMarriageFile(const MarriageFile& marriage) {
    if (marriage.marriageFound != 0) showStatus("Found Marrage File, Retriving Information");
}

int packingRun() {
    PackingRun run;
    return run.perform();
}
