#include "packer/run.h"

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "packer/packing_run.h"

namespace {

constexpr std::size_t kTitleBlockBytes = 100;

std::unique_ptr<char[]> makeTitleBlock() {
    constexpr std::string_view title = kStatusTitle;
    static_assert(title.size() < kTitleBlockBytes, "the title and its end fit the block");
    auto block = std::make_unique<char[]>(kTitleBlockBytes);
    title.copy(block.get(), title.size());
    return block;
}

}  // namespace

// The window comes first of all, saving the screen as the run found it.
PackingRun::PackingRun(const RunOptions& options)
    : options_(options),
      titleBlock_(makeTitleBlock()),
      window_(kStatusRect, kStatusFrameChars, kStatusFrameAttrs, kStatusStyle, titleBlock_.get(), 1),
      startColumn_(static_cast<std::uint8_t>(g_screen.whereX())),
      startRow_(static_cast<std::uint8_t>(g_screen.whereY())),
      started_(std::time(nullptr)) {}

int PackingRun::perform() {
    if (const std::optional<Failure> failure = testPlayerFile()) return stopBeforeWindow(*failure);
    TextScreen::setCursorShape(kHiddenStart, kHiddenEnd);
    window_.explode();
    if (const std::optional<Failure> failure = moveAside()) return stop(*failure);
    if (const std::optional<Failure> failure = leaseOriginal()) return rollBack(*failure);
    // A name made before its sync failed is taken back like every later step.
    if (const std::optional<Failure> failure = nameAside()) return rollBack(*failure);
    if (const std::optional<Failure> failure = openPlayerStreams()) return rollBack(*failure);
    announceMarriageFile(marriage_);
    compacted_ = compactRecords(temp_, player_, plan_, folders_, journal_);
    if (const std::optional<Failure> failure = leasesKept()) return rollBack(*failure);
    if (compacted_.interrupted) return stopBySignal();
    if (compacted_.recordError) {
        diagnose(*compacted_.recordError);
        return rollBack(Failure::WriteError);
    }
    if (const std::optional<Failure> failure = checkCopied()) return rollBack(*failure);
    if (const std::optional<Failure> failure = announceBackup()) return rollBack(*failure);
    if (const std::optional<Failure> failure = leasesKept()) return rollBack(*failure);
    if (const std::optional<Failure> failure = putPackedInPlace()) return rollBack(*failure);
    if (const std::optional<Failure> failure = commit()) return rollBack(*failure);
    if (compacted_.mailErrorCount != 0) report(Failure::MailError);
    saveMarriage();
    if (options_.backup) {
        keepOriginal();
        writeNote();
    } else {
        dropHeldMail();
        removeTempFile();
    }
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
    FoundTempPlace found = findTempPlace(kTempDirectory, kTempPrefix);
    if (!found.place) return found.failure;
    tempPlace_ = std::move(*found.place);
    tempName_ = tempPlace_.path();
    // Read once, before anything changes: a number that can't be read now
    // would name another player once the slots move. The plan says where
    // the number goes; it was made first, waiting while mail was in use, so
    // the read stays close to the lease.
    marriage_ = lookAtMarriageFile();
    plan_.followMarriage(marriage_.marriedSlot);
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
    dos::Result<Journal> journal = Journal::begin(*tempName_, packedName_, original_, playerName_, tempPlace_.identity);
    if (!journal) {
        diagnose(journal.error());
        return Failure::CannotRename;
    }
    journal_ = std::move(*journal);
    return std::nullopt;
}

// The original is read through the descriptor its lease is held on: an
// open of its own, under any name, would break it. A game that opens a file
// of the run from here on waits in its open, and the run steps back (before
// the commit) or finishes at once (after it). MARRAGE.DAT, read already, is
// only leased: it is replaced by a rename, never opened again.
std::optional<Failure> PackingRun::leaseOriginal() {
    showStatus("Opening Temp Player Data File");
    dos::Result<dos::File> original = dos::openFile(playerName_, dos::OpenMode::ReadBinary);
    if (!original) return diagnosed(Failure::CannotOpenTempFile, original.error());
    temp_ = std::move(*original);
    if (temp_.id() != dos::FileId{original_.identity.device, original_.identity.inode}) {
        diagnose(playerName_ + " is not the file read before the run began: it was replaced meanwhile");
        return Failure::WriteError;
    }
    std::optional<std::string> open = leases_.hold(temp_, playerName_);
    if (!open) open = leases_.holdByName(kMarriageFile);
    if (!open) return std::nullopt;
    diagnose(openedDuringRun(*open) + "; the run is put back");
    return Failure::WriteError;
}

// Every lease still holds, or the run steps back: a game waits in its open
// of the file, and once let in must find the original, with nothing lost.
// A run that was stopped finds a lease the kernel took away meanwhile.
std::optional<Failure> PackingRun::leasesKept() {
    const std::optional<std::string> broken = leases_.broken();
    if (!broken) return std::nullopt;
    diagnose(openedDuringRun(*broken) + "; the run is put back");
    return Failure::WriteError;
}

// The original keeps its name for the whole run, so the game never finds it
// missing: the temporary name is a second one. Where the file system allows
// no such link, it is moved aside instead. Either way the temporary name is
// on disk before anything relies on it.
std::optional<Failure> PackingRun::nameAside() {
    dos::Status named = nameTempFile();
    while (!named && named.error().err == EEXIST && takeNextName(tempPlace_)) named = renameTempFile();
    if (named) named = syncTempPlace(tempPlace_);
    if (!named) return diagnosed(Failure::CannotRename, named.error());
    return std::nullopt;
}

dos::Status PackingRun::nameTempFile() {
    dos::Status named = linkToTemp(tempPlace_, playerName_);
    const int err = named ? 0 : named.error().err;
    if (err == EPERM || err == EOPNOTSUPP || err == EMLINK) named = moveToTemp(tempPlace_, playerName_);
    return named;
}

// Another took the name after the folder was listed: the journal names the
// next free one before it is made, as it named the first.
dos::Status PackingRun::renameTempFile() {
    tempName_ = tempPlace_.path();
    JournalContents contents = journal_.contents();
    contents.tempName = *tempName_;
    if (const dos::Status rewritten = journal_.rewriteAs(std::move(contents)); !rewritten) return rewritten;
    return nameTempFile();
}

std::optional<Failure> PackingRun::openPlayerStreams() {
    // Taken after the link, which changes the original's change time.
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
    if (const std::optional<std::string> open = leases_.hold(player_, packedName_)) {
        diagnose(openedDuringRun(*open) + "; the run is put back");
        return Failure::WriteError;
    }
    return std::nullopt;
}

// The records copied must be those read before the run: the journal tells
// the original by that content, and the plan moved the mail by those slots.
// A write through a handle the game opened before the run, once the loop
// had read that part, changes no checksum but would be lost with the
// original: the file's size and change time tell of it. So does a letter
// the game wrote by the old numbers once the mail moved.
std::optional<Failure> PackingRun::checkCopied() {
    if (const std::optional<Failure> failure = lettersAsLeft(plan_.newSlots, compacted_.lettersLeft)) return failure;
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

// The folder that keeps the state the run started from is made and named
// before the commit, so whatever finishes the run keeps it too.
std::optional<Failure> PackingRun::announceBackup() {
    if (!options_.backup) return std::nullopt;
    dos::Status announced = folders_.makeRunFolder(journal_);
    if (announced) announced = journal_.backup(BackupStep::Folder, folders_.runPath());
    if (!announced) return diagnosed(Failure::WriteError, announced.error());
    return std::nullopt;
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

void announceMarriageFile(const MarriageFile& marriage) {
    if (marriage.marriageFound != 0) showStatus("Found Marrage File, Retriving Information");
}

int packingRun(const RunOptions& options) {
    PackingRun run(options);
    return run.perform();
}
