/*
 * Writes the log of a run that changes the data directory, and reads back one that was left there.
 * A Journal pairs the open file with a JournalContents in memory: a new entry is turned into
 * words, written as a line through appendAll and synced, and the contents keep it only if that
 * worked. The first failure stays in broken_ and answers later appends until rewrite has made the
 * whole file anew from the contents. readJournal goes the other way, feeding each line's words to
 * applyBeginLine or applyLine; the name and contents it finds are what resume takes.
 */
#include "packer/journal/journal.h"

#include <cerrno>
#include <functional>
#include <utility>

#include "packer/base/names.h"
#include "packer/base/owners.h"
#include "packer/game/temp_place.h"
#include "packer/journal/journal_contents.h"
#include "packer/journal/journal_line.h"
#include "platform/dos/account.h"

namespace {

// Octal: the write bits of the group (020) and of everybody else (002).
constexpr std::uint32_t kOthersWrite = 022;

dos::Error damaged(const std::string& name) { return dos::Error{dos::Op::Read, EBADMSG, name, {}}; }

}  // namespace

Journal::Journal(dos::File file, std::string name, JournalContents contents)
    : file_(std::move(file)), name_(std::move(name)), contents_(std::move(contents)) {}

// Each step is taken only if the ones before it worked: make the file, write and sync its first
// lines, then sync the directory that names it.
dos::Result<Journal> Journal::begin(const std::string& tempName, const std::string& packedName,
                                    const OriginalPlayers& original, std::string_view caseReference,
                                    const std::optional<dos::DirectoryId>& tempFolder) {
    const std::string name = dos::inCaseStyleOf(kJournalName, caseReference);
    dos::Result<dos::File> file = dos::openFile(name, dos::OpenMode::CreateBinary);
    if (!file) return file.error();
    JournalContents begun;
    begun.tempName = tempName;
    begun.original = original.identity;
    begun.originalChecksum = original.checksum;
    begun.directory = original.directory;
    begun.packedName = packedName;
    begun.tempFolder = tempFolder;
    Journal journal(std::move(*file), name, std::move(begun));
    dos::Status written = ownAsTheRun(journal.file_);
    // One line, or two when there is a temporary folder; both go to disk under a single sync.
    const std::vector<std::vector<std::string>> first = firstLines(journal.contents_);
    if (written) written = journal.appendAll(first.size(), [&first](std::size_t i) { return first[i]; });
    // A journal whose name might not survive a crash announces nothing.
    const dos::Status entered = written ? dos::syncDirectory(kDataDirectory) : written;
    // The result of remove is dropped, so the caller gets the error that came first and not one
    // from clearing up after it.
    if (!entered) {
        (void)journal.remove();
        return entered.error();
    }
    return journal;
}

// Starts without an open file; rewrite supplies one. If that fails the caller gets the error and
// no Journal.
dos::Result<Journal> Journal::resume(const std::string& name, JournalContents contents) {
    Journal journal(dos::File{}, name, std::move(contents));
    if (const dos::Status rewritten = journal.rewrite(); !rewritten) return rewritten.error();
    return journal;
}

// The old file is closed, every line of contents_ goes to a side file, and that takes over the
// journal's name. broken_ is cleared only once this has worked, so a broken journal whose rewrite
// fails goes on refusing lines.
dos::Status Journal::rewrite() {
    (void)file_.close();
    const auto writeLines = [this](dos::File& side) {
        dos::Status written = ownAsTheRun(side);
        for (const std::vector<std::string>& words : linesOf(contents_)) {
            // After a failed write the remaining lines are passed over, and the first error is the
            // one returned.
            if (written) written = side.write(journalLine(words));
        }
        return written;
    };
    const std::string sideName = dos::inCaseStyleOf(kRewrittenJournalName, name_);
    // Written on through the file made, never reopened by name.
    dos::Result<dos::File> file =
        dos::replaceKeepingOpen(kDataDirectory, name_, sideName, dos::OpenMode::CreateBinary, writeLines);
    if (!file) return file.error();
    file_ = std::move(*file);
    broken_.reset();
    return {};
}

dos::Status Journal::rewriteAs(JournalContents contents) {
    // Replaced before anything is written, so contents() tells the new state even if the rewrite
    // fails.
    contents_ = std::move(contents);
    return rewrite();
}

dos::Status Journal::append(const std::vector<std::string>& words) {
    return appendAll(1, [&words](std::size_t) { return words; });
}

// Stops at the first failed write, so line may have been called for only some of the count. A
// failed sync breaks the journal just as a failed write does, since it is then unknown which lines
// reached the disk.
dos::Status Journal::appendAll(std::size_t count, const std::function<std::vector<std::string>(std::size_t)>& line) {
    if (broken_) return *broken_;
    dos::Status written;
    for (std::size_t i = 0; i < count && written; ++i) written = file_.write(journalLine(line(i)));
    if (written) written = file_.sync();
    if (!written) broken_ = written.error();
    return written;
}

dos::Status Journal::commit(const FileCheck& packed, const std::optional<JournaledMarriage>& marriage) {
    const dos::Status written = append(commitWords(packed, marriage));
    if (!written) return written;
    // Set only after the line is on disk: when the append fails, contents() still tells of an
    // uncommitted run.
    contents_.committed = true;
    contents_.packed = packed;
    contents_.marriage = marriage;
    return written;
}

// The index is not checked and must be below contents().moves.size(). The line names the move by
// its two slots, not by this index, and findMove looks it up by them when it is read back.
dos::Status Journal::undone(std::size_t move) {
    JournaledMove& undoneMove = contents_.moves[move];
    const dos::Status written = append(undoneWords(undoneMove));
    if (written) undoneMove.state = MoveState::Undone;
    return written;
}

dos::Status Journal::fileStep(StepKind kind, const std::string& name, const std::string& path) {
    // The moves so far give the step its place among them; reading the line back counts them the
    // same way.
    FileStep step{kind, name, path, contents_.moves.size()};
    const dos::Status written = append(stepWords(step));
    if (written) contents_.fileSteps.push_back(std::move(step));
    return written;
}

// Each step is made as its line is written: a wave's steps are never all
// held at once but in the journal's own compact list.
dos::Result<StepRange> Journal::fileSteps(std::size_t count, const std::function<FileStep(std::size_t)>& step) {
    // Where this batch starts, both for the range returned and for taking the batch back.
    const std::size_t before = contents_.fileSteps.size();
    reserveSteps(count);
    const dos::Status written = appendAll(count, [&](std::size_t i) {
        FileStep made = step(i);
        // Overwrites whatever the caller's step says, so that the step in memory agrees with where
        // its line stands.
        made.movesBefore = contents_.moves.size();
        contents_.fileSteps.push_back(made);
        return stepWords(made);
    });
    if (!written) {
        // The steps went into the list before they were known to be on disk. With 5 steps before
        // and a batch of 3 that fails, the list goes back to 5, however many of the 3 were made.
        contents_.fileSteps.truncate(before);
        return written.error();
    }
    // The range points at this journal's own list, so it must not be used after the Journal is
    // moved or destroyed.
    return StepRange(contents_.fileSteps, before, count);
}

dos::Result<StepRange> Journal::fileSteps(const std::vector<FileStep>& steps) {
    return fileSteps(steps.size(), [&steps](std::size_t i) { return steps[i]; });
}

dos::Status Journal::backup(BackupStep step, const std::string& path) {
    const dos::Status written = append(backupWords(step, path));
    if (!written) return written;
    backupPathOf(contents_, step) = path;
    return written;
}

dos::Status Journal::placementsUndone() {
    const dos::Status written = append(placementsUndoneWords());
    if (written) contents_.placementsUndone = true;
    return written;
}

// The directory is synced only after the delete worked, so success means that the missing name is
// on disk too.
dos::Status Journal::remove() {
    (void)file_.close();
    if (const dos::Status removed = dos::deleteFile(name_); !removed) return removed;
    return dos::syncDirectory(kDataDirectory);
}

dos::Result<std::optional<FoundJournal>> readJournal(const JournalLimits& limits) {
    const dos::Result<dos::Entry> entry = dos::query(kJournalName);
    if (!entry) return entry.error();
    // No journal is a success holding nullopt, which callers must tell apart from an error.
    if (!entry->exists()) return std::optional<FoundJournal>{};
    FoundJournal found{entry->spelling, std::nullopt, std::nullopt};
    // Larger than any run writes: not one of ours, and not read.
    const dos::Error tooLarge{dos::Op::Read, EFBIG, found.name, {}};
    if (entry->size > limits.largest) return tooLarge;
    dos::Result<dos::File> file = dos::openFile(found.name, dos::OpenMode::ReadBinary);
    if (!file) return file.error();
    // Believed only as far as the run's own account could have acted anyway:
    // the account's own, and nobody else's to write.
    const dos::Result<dos::Ownership> owned = file->ownership();
    if (!owned) return owned.error();
    // Mode 0644 passes, 0664 does not: 0664 & 022 leaves 020.
    if (owned->owner != dos::effectiveUser() || (owned->mode.value_or(0) & kOthersWrite) != 0) {
        return dos::Error{dos::Op::Read, EPERM, found.name, {}};
    }
    JournalContents contents;
    bool begun = false;
    bool torn = false;
    // Bytes seen so far: lines of 10 and 20 bytes make 10, then 31 with the end between them. The
    // end after the last line is not counted.
    std::uint64_t read = 0;
    bool first = true;
    for (std::string line;;) {
        const dos::Result<bool> more = file->readLine(line, limits.longestLine);
        if (!more && more.error().err == EMSGSIZE) return damaged(found.name);
        if (!more) return more.error();
        if (!*more) break;
        // Only the line being written when the run was cut off can be torn.
        if (torn) return damaged(found.name);
        // One that grew since it was looked at: the bytes so far, each line's and the ends between.
        read += line.size() + (first ? 0 : 1);
        first = false;
        if (read > limits.largest) return tooLarge;
        const std::optional<std::vector<std::string>> words = journalWords(line);
        // A line that can't be split into words or doesn't fit the contents is only marked here.
        // If the loop ends next, it was the last line and is ignored; if another line follows, the
        // journal is damaged.
        torn = !words || !(begun ? applyLine(*words, contents) : applyBeginLine(*words, contents));
        // Tested once, right after the begin line is accepted. found.contents is still nullopt at
        // this return, as a refused journal promises.
        if (!begun && !torn && !tempPlaceOf(contents.tempName)) {
            found.refused = "line 1: the temporary path is not one a run makes";
            return std::optional<FoundJournal>{std::move(found)};
        }
        begun = begun || !torn;
    }
    // An empty file, or one whose only line is torn, leaves contents nullopt.
    if (begun) found.contents = std::move(contents);
    return std::optional<FoundJournal>{std::move(found)};
}
