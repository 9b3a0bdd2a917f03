/*
 * Translates between a journal's lines, already split into words, and the JournalContents they add
 * up to. Reading starts with applyBeginLine and goes on with applyLine, which picks a handler by
 * the first word and the number of words; a handler returns false for a line that does not fit
 * what came before. The functions ending in Words make single lines, and linesOf puts a whole
 * journal together in an order that the readers accept again. Three begin formats and two commit
 * formats are understood, and contents read from an older one are written back in that older one.
 * Word counts and positions must therefore stay the same on both sides.
 */
#include "packer/journal/journal_contents.h"

#include <charconv>
#include <system_error>

#include "packer/game/temp_name.h"

namespace {

// The version word of the lines that changed since the first format, and of
// the first line that names the packed file too.
constexpr const char* kVersion = "v2";
constexpr const char* kPackedBesideVersion = "v3";

// The whole word must be the number and must fit the type. For a 16-bit slot "12" gives 12, while
// "", "12x", "+12" and "70000" give nullopt; so does "-1" for an unsigned number.
template <class Number>
std::optional<Number> numberIn(const std::string& word) {
    Number value{};
    const auto [end, problem] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (problem != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// Always three words, the form by which applyLine recognises a move.
std::vector<std::string> moveWords(const char* word, std::int16_t oldSlot, std::int16_t newSlot) {
    return {word, std::to_string(oldSlot), std::to_string(newSlot)};
}

// The move a line names, in the state the line follows from; the last such.
JournaledMove* findMove(JournalContents& contents, std::int16_t oldSlot, std::int16_t newSlot, bool undoing) {
    // Searched from the end, so when the same two slots were moved more than once, the latest move
    // in a fitting state is taken.
    for (auto move = contents.moves.rbegin(); move != contents.moves.rend(); ++move) {
        if (move->oldSlot != oldSlot || move->newSlot != newSlot) continue;
        // "done" and "failed" can only follow a started move; "undone" can follow a finished one
        // too, or one cut off before its report. A move that has failed or is already undone
        // matches nothing.
        const bool fits = undoing ? move->state == MoveState::Started || move->state == MoveState::Done
                                  : move->state == MoveState::Started;
        if (fits) return &*move;
    }
    return nullptr;
}

// Needs exactly three words, which applyLine has checked. "move" adds an entry; the other words
// change the state of one already there, and fail if there is none.
bool applyMove(const std::vector<std::string>& words, JournalContents& contents) {
    const auto oldSlot = numberIn<std::int16_t>(words[1]);
    const auto newSlot = numberIn<std::int16_t>(words[2]);
    if (!oldSlot || !newSlot) return false;
    if (words[0] == "move") {
        contents.moves.push_back({*oldSlot, *newSlot, MoveState::Started});
        return true;
    }
    // An unknown word gets this far too, but it ends in the last else below and changes nothing.
    JournaledMove* move = findMove(contents, *oldSlot, *newSlot, words[0] == "undone");
    if (move == nullptr) return false;
    if (words[0] == "done") move->state = MoveState::Done;
    else if (words[0] == "failed") move->state = MoveState::Failed;
    else if (words[0] == "undone") move->state = MoveState::Undone;
    else return false;
    return true;
}

// The first format: "commit none" or "commit <new slot>".
bool applyFirstCommit(const std::vector<std::string>& words, JournalContents& contents) {
    if (words[1] == "none") return true;
    const auto slot = numberIn<std::int32_t>(words[1]);
    if (!slot) return false;
    // This format tells only the new slot, so the old slot, the stamp and the checksum stay unset.
    contents.marriage = JournaledMarriage{std::nullopt, *slot, std::nullopt, std::nullopt};
    return true;
}

// "commit v2 size checksum none", or with the marriage's old and new slot
// and the file's device, inode, size and modification time, and then
// perhaps its checksum.
bool applySecondCommit(const std::vector<std::string>& words, JournalContents& contents) {
    const auto size = numberIn<std::uint64_t>(words[2]);
    const auto checksum = numberIn<std::uint32_t>(words[3]);
    if (!size || !checksum) return false;
    contents.packed = FileCheck{*size, *checksum};
    // Five words are "commit v2 size checksum none": a commit without a marriage.
    if (words.size() == 5) return words[4] == "none";
    // Six words about the marriage make ten in all, and its checksum makes eleven.
    if (words.size() != 10 && words.size() != 11) return false;
    const auto oldSlot = numberIn<std::int32_t>(words[4]);
    const auto newSlot = numberIn<std::int32_t>(words[5]);
    const auto device = numberIn<std::uint64_t>(words[6]);
    const auto inode = numberIn<std::uint64_t>(words[7]);
    const auto fileSize = numberIn<std::uint64_t>(words[8]);
    // The only signed 64-bit number here: a modification time may lie before the epoch.
    const auto modified = numberIn<std::int64_t>(words[9]);
    if (!oldSlot || !newSlot || !device || !inode || !fileSize || !modified) return false;
    contents.marriage =
        JournaledMarriage{*oldSlot, *newSlot, MarriageStamp{*device, *inode, *fileSize, *modified}, std::nullopt};
    if (words.size() == 10) return true;
    // An unreadable checksum leaves nullopt here, and the next line then refuses the commit.
    contents.marriage->checksum = numberIn<std::uint32_t>(words[10]);
    return contents.marriage->checksum.has_value();
}

// A journal commits once; a second commit line is refused. The word count tells the formats apart:
// two words are the first format, five or more with "v2" the second.
bool applyCommit(const std::vector<std::string>& words, JournalContents& contents) {
    if (contents.committed) return false;
    const bool applied = words.size() == 2                          ? applyFirstCommit(words, contents)
                         : words.size() >= 5 && words[1] == kVersion ? applySecondCommit(words, contents)
                                                                      : false;
    contents.committed = applied;
    return applied;
}

// The one table of step words, used for writing here and for reading in stepKind. A new kind needs
// a case here and a place in the list there, or its lines can be written but not read.
const char* stepWord(StepKind kind) {
    switch (kind) {
    case StepKind::Folder: return "folder";
    case StepKind::Held: return "hold";
    case StepKind::SetAside: return "aside";
    case StepKind::Placed: return "place";
    case StepKind::Kept: return "keep";
    case StepKind::Renamed: return "rename";
    }
    // Reached only with a value that is none of the enumerators.
    return "";
}

constexpr const char* kRenamed = "rename";
constexpr const char* kCopied = "copy";
constexpr const char* kPlacementsUndone = "unplaced";

// Compares with the very words stepWord writes, so the two directions can't drift apart.
std::optional<StepKind> stepKind(const std::string& word) {
    for (const StepKind kind :
         {StepKind::Folder, StepKind::Held, StepKind::SetAside, StepKind::Placed, StepKind::Kept, StepKind::Renamed}) {
        if (word == stepWord(kind)) return kind;
    }
    return std::nullopt;
}

// Size and checksum stand or fall together: if either is unreadable there is no check at all.
std::optional<FileCheck> checkIn(const std::string& size, const std::string& checksum) {
    const auto bytes = numberIn<std::uint64_t>(size);
    const auto crc = numberIn<std::uint32_t>(checksum);
    if (!bytes || !crc) return std::nullopt;
    return FileCheck{*bytes, *crc};
}

// A copy made whole first adds where it was made and which file it is:
// "<copy path> <device> <inode> <birth>".
bool applyCopyIdentity(const std::vector<std::string>& words, FileStep& step) {
    // Eight words are a placement that names no copy, which is valid for a rename and a copy
    // alike. Only a copy may have the four further words, and then all four: 9, 10 or 11 words are
    // refused.
    if (words.size() == 8) return true;
    if (words.size() != 12 || step.byRename || words[8].empty()) return false;
    const auto device = numberIn<std::uint64_t>(words[9]);
    const auto inode = numberIn<std::uint64_t>(words[10]);
    const auto birth = numberIn<std::uint64_t>(words[11]);
    if (!device || !inode || !birth) return false;
    step.copyPath = words[8];
    step.device = *device;
    step.inode = *inode;
    step.birth = *birth;
    return true;
}

// Word 1 is the way it is placed, 2 the name, 3 the held path, 4 and 5 the held file's check, 6
// and 7 the placed one's. The count is tested first, so that none of these is read past the end.
bool applyPlacement(const std::vector<std::string>& words, JournalContents& contents) {
    if (words.size() < 8 || (words[1] != kRenamed && words[1] != kCopied) || words[2].empty() || words[3].empty()) {
        return false;
    }
    const std::optional<FileCheck> source = checkIn(words[4], words[5]);
    const std::optional<FileCheck> placed = checkIn(words[6], words[7]);
    if (!source || !placed) return false;
    // Moves read so far become movesBefore, which is how a step's place in the file survives into
    // memory.
    FileStep step{StepKind::Placed, words[2], words[3], contents.moves.size(), words[1] == kRenamed, *source, *placed};
    if (!applyCopyIdentity(words, step)) return false;
    contents.fileSteps.push_back(step);
    return true;
}

// Word 1 is the new name and word 2 the old one, which goes into path.
bool applyRename(const std::vector<std::string>& words, JournalContents& contents) {
    if (words.size() != 7 || words[1].empty() || words[2].empty()) return false;
    const std::optional<FileCheck> content = checkIn(words[3], words[4]);
    const auto device = numberIn<std::uint64_t>(words[5]);
    const auto inode = numberIn<std::uint64_t>(words[6]);
    if (!content || !device || !inode) return false;
    // A rename leaves the content as it is, so the one check in the line fills both source and
    // placed.
    contents.fileSteps.push_back(
        {StepKind::Renamed, words[1], words[2], contents.moves.size(), true, *content, *content, *device, *inode});
    return true;
}

// Handles the kinds that need only a name and a path, and passes the two with more words on.
bool applyFileStep(StepKind kind, const std::vector<std::string>& words, JournalContents& contents) {
    if (kind == StepKind::Placed) return applyPlacement(words, contents);
    if (kind == StepKind::Renamed) return applyRename(words, contents);
    // A folder has a path but no name, so its line is one word shorter; in both forms the path
    // comes last.
    const std::size_t expected = kind == StepKind::Folder ? 2 : 3;
    if (words.size() != expected || words[1].empty() || words.back().empty()) return false;
    contents.fileSteps.push_back({kind, kind == StepKind::Folder ? "" : words[1], words.back(), contents.moves.size()});
    return true;
}

constexpr const char* kBackup = "backup";
constexpr const char* kBackupPlayer = "player";
constexpr const char* kBackupMarriage = "marriage";

// "backup <folder>" before the commit; "backup player|marriage <path>" after
// it, each once, inside that folder.
bool applyBackup(const std::vector<std::string>& words, JournalContents& contents) {
    // Two words name the folder, which must come before the commit and only once.
    if (words.size() == 2) {
        if (contents.committed || !contents.backupFolder.empty() || words[1].empty()) return false;
        contents.backupFolder = words[1];
        return true;
    }
    // A file's backup needs both the commit and a folder already told, in this order.
    if (words.size() != 3 || !contents.committed || contents.backupFolder.empty()) return false;
    // The path must start with the folder and a slash: with folder "OLD", "OLD/A" passes and
    // "OLDER/A" does not.
    if (words[2].rfind(contents.backupFolder + "/", 0) != 0) return false;
    if (words[1] != kBackupPlayer && words[1] != kBackupMarriage) return false;
    // A reference into contents, so the assignment below fills the field itself.
    std::string& kept = backupPathOf(contents, words[1] == kBackupPlayer ? BackupStep::Player : BackupStep::Marriage);
    // Already filled means a second line for the same file, which is refused.
    if (!kept.empty()) return false;
    kept = words[2];
    return true;
}

constexpr const char* kTempFolder = "tempdir";

// "tempdir <device> <inode>", once, for a temporary file in a folder of its own.
bool applyTempFolder(const std::vector<std::string>& words, JournalContents& contents) {
    // tempName is known by now because the begin line is applied before any other. Without a
    // folder part in it there is nothing for this line to identify.
    if (words.size() != 3 || contents.tempFolder || directoryOf(contents.tempName).empty()) return false;
    const auto device = numberIn<std::uint64_t>(words[1]);
    const auto inode = numberIn<std::uint64_t>(words[2]);
    if (!device || !inode) return false;
    contents.tempFolder = dos::DirectoryId{*device, *inode};
    return true;
}

}  // namespace

// The first begin format has no checksum, so for such a journal there is no check to compare with.
std::optional<FileCheck> JournalContents::originalCheck() const {
    if (!originalChecksum) return std::nullopt;
    return FileCheck{original.size, *originalChecksum};
}

// The first format: "begin size device inode temp"; the second has the
// version word, the checksum and the directory's identity; the third the
// packed file's name before the temporary one.
bool applyBeginLine(const std::vector<std::string>& words, JournalContents& contents) {
    // Ten words with "v3" are the third format, nine with "v2" the second, five the first. The
    // third counts as second too, since the two differ only in the packed name before the
    // temporary one.
    const bool third = words.size() == 10 && words[0] == "begin" && words[1] == kPackedBesideVersion;
    const bool second = third || (words.size() == 9 && words[0] == "begin" && words[1] == kVersion);
    if (!second && (words.size() != 5 || words[0] != "begin")) return false;
    // The packed file lies beside the player file, nowhere else.
    if (third && (words[8].empty() || words[8].find_first_of("/\\") != std::string::npos)) return false;
    // The size is word 1 in the first format and word 2 after a version word.
    const std::size_t at = second ? 2 : 1;
    const auto size = numberIn<std::uint64_t>(words[at]);
    // The first format has no such word; the 0 only lets the common test below pass and is never
    // stored. The same goes for the directory's two numbers.
    const auto checksum = second ? numberIn<std::uint32_t>(words[at + 1]) : std::optional<std::uint32_t>{0};
    // The device is word 2 in the first format, and word 4 in the later ones, where the checksum
    // stands between it and the size.
    const std::size_t identityAt = second ? at + 2 : at + 1;
    const auto device = numberIn<std::uint64_t>(words[identityAt]);
    const auto inode = numberIn<std::uint64_t>(words[identityAt + 1]);
    const auto dirDevice = second ? numberIn<std::uint64_t>(words[6]) : std::optional<std::uint64_t>{0};
    const auto dirInode = second ? numberIn<std::uint64_t>(words[7]) : std::optional<std::uint64_t>{0};
    if (!size || !checksum || !device || !inode || !dirDevice || !dirInode || words.back().empty()) return false;
    contents.original = {*size, *device, *inode};
    // Left unset for the first format; beginWords goes by just these two fields to write such a
    // journal in its old form again.
    if (second) {
        contents.originalChecksum = *checksum;
        contents.directory = dos::DirectoryId{*dirDevice, *dirInode};
    }
    contents.tempName = withSlashes(words.back());
    if (third) contents.packedName = words[8];
    return true;
}

// "place rename|copy <new name> <held path> <held size> <held CRC> <placed size> <placed CRC>";
// "rename <new name> <old name> <size> <CRC> <device> <inode>".
std::vector<std::string> stepWords(const FileStep& step) {
    // The order of words in each form must match what applyFileStep and its two helpers read.
    if (step.kind == StepKind::Folder) return {stepWord(step.kind), step.path};
    // Only the source check is written, as the placed one is the same for a rename.
    if (step.kind == StepKind::Renamed) {
        return {stepWord(step.kind),
                step.name,
                step.path,
                std::to_string(step.source.size),
                std::to_string(step.source.checksum),
                std::to_string(step.device),
                std::to_string(step.inode)};
    }
    // Held, SetAside and Kept share one form: word, name, path.
    if (step.kind != StepKind::Placed) return {stepWord(step.kind), step.name, step.path};
    std::vector<std::string> words{stepWord(step.kind),
                                   step.byRename ? kRenamed : kCopied,
                                   step.name,
                                   step.path,
                                   std::to_string(step.source.size),
                                   std::to_string(step.source.checksum),
                                   std::to_string(step.placed.size),
                                   std::to_string(step.placed.checksum)};
    // An empty copyPath ends the line at eight words, and the step's device, inode and birth are
    // then not written.
    if (step.copyPath.empty()) return words;
    for (std::string word :
         {step.copyPath, std::to_string(step.device), std::to_string(step.inode), std::to_string(step.birth)}) {
        words.push_back(std::move(word));
    }
    return words;
}

// The order of the tests matters: steps, backups and "tempdir" lines can have three words as well,
// so they must be recognised before any remaining line of three words is taken for a move. A line
// that matches nothing is refused, not skipped.
bool applyLine(const std::vector<std::string>& words, JournalContents& contents) {
    if (words.empty()) return false;
    if (const std::optional<StepKind> kind = stepKind(words[0])) return applyFileStep(*kind, words, contents);
    if (words.size() == 1 && words[0] == kPlacementsUndone) {
        contents.placementsUndone = true;
        return true;
    }
    if (words[0] == kBackup) return applyBackup(words, contents);
    if (words[0] == kTempFolder) return applyTempFolder(words, contents);
    // Catches every other line of three words; applyMove refuses those whose first word it doesn't
    // know.
    if (words.size() == 3) return applyMove(words, contents);
    if (words[0] == "commit") return applyCommit(words, contents);
    return false;
}

// Chooses the format by what is known: without a checksum or directory the first, with both the
// second, and with a packed name as well the third.
std::vector<std::string> beginWords(const JournalContents& contents) {
    const FileIdentity& original = contents.original;
    if (!contents.originalChecksum || !contents.directory) {
        return {"begin", std::to_string(original.size), std::to_string(original.device),
                std::to_string(original.inode), contents.tempName};
    }
    std::vector<std::string> words{"begin",
                                   contents.packedName.empty() ? kVersion : kPackedBesideVersion,
                                   std::to_string(original.size),
                                   std::to_string(*contents.originalChecksum),
                                   std::to_string(original.device),
                                   std::to_string(original.inode),
                                   std::to_string(contents.directory->device),
                                   std::to_string(contents.directory->inode)};
    // The packed name goes in before the temporary one, which is the last word in every format.
    if (!contents.packedName.empty()) words.push_back(contents.packedName);
    words.push_back(contents.tempName);
    return words;
}

// "tempdir" must follow the begin line directly or later, never precede it, since applyTempFolder
// looks at the temporary name.
std::vector<std::vector<std::string>> firstLines(const JournalContents& contents) {
    std::vector<std::vector<std::string>> lines{beginWords(contents)};
    if (contents.tempFolder) {
        lines.push_back({kTempFolder, std::to_string(contents.tempFolder->device),
                         std::to_string(contents.tempFolder->inode)});
    }
    return lines;
}

std::vector<std::string> commitWords(const std::optional<FileCheck>& packed,
                                     const std::optional<JournaledMarriage>& marriage) {
    // Without a check of the packed file this is a first-format commit, which names the new slot
    // at most.
    if (!packed) return {"commit", marriage ? std::to_string(marriage->newSlot) : "none"};
    std::vector<std::string> words{"commit", kVersion, std::to_string(packed->size), std::to_string(packed->checksum)};
    // The second format has no way to leave out the old slot or the stamp, so a marriage lacking
    // either is written as "none".
    if (!marriage || !marriage->oldSlot || !marriage->stamp) {
        words.push_back("none");
        return words;
    }
    const MarriageStamp& stamp = *marriage->stamp;
    // Both slots are widened to one type so that they can share the loop; the old slot comes
    // first.
    for (const auto number : {std::int64_t{*marriage->oldSlot}, std::int64_t{marriage->newSlot}}) {
        words.push_back(std::to_string(number));
    }
    for (const auto number : {stamp.device, stamp.inode, stamp.size}) words.push_back(std::to_string(number));
    // Apart from the loop above, because the time is signed and the three numbers there are not.
    words.push_back(std::to_string(stamp.modified));
    // This optional word makes the difference between ten and eleven words in applySecondCommit.
    if (marriage->checksum) words.push_back(std::to_string(*marriage->checksum));
    return words;
}

// Builds a journal that reads back to the same state, though not always the same lines: a move
// that was done and then undone comes out as "move" and a later "undone", without its "done". The
// order follows what the readers demand.
std::vector<std::vector<std::string>> linesOf(const JournalContents& contents) {
    std::vector<std::vector<std::string>> lines = firstLines(contents);
    // Writes the steps that fall just before the move with this index. A step with movesBefore 2
    // comes after the first two moves and before the third, so on reading it counts 2 moves again.
    // Each call goes through the whole list of steps.
    const auto stepsAfter = [&](std::size_t movesBefore) {
        for (const FileStep& step : contents.fileSteps) {
            if (step.movesBefore == movesBefore) lines.push_back(stepWords(step));
        }
    };
    for (std::size_t i = 0; i < contents.moves.size(); ++i) {
        stepsAfter(i);
        const JournaledMove& move = contents.moves[i];
        lines.push_back(moveWords("move", move.oldSlot, move.newSlot));
        // A started move gets no second line, and an undone one gets its own further down.
        if (move.state == MoveState::Done) lines.push_back(moveWords("done", move.oldSlot, move.newSlot));
        if (move.state == MoveState::Failed) lines.push_back(moveWords("failed", move.oldSlot, move.newSlot));
    }
    // The steps taken after the last move, or all of them when there are no moves.
    stepsAfter(contents.moves.size());
    // Must stand before the commit, after which applyBackup refuses a folder.
    if (!contents.backupFolder.empty()) lines.push_back(backupWords(BackupStep::Folder, contents.backupFolder));
    if (contents.committed) lines.push_back(commitWords(contents.packed, contents.marriage));
    // Must stand after the commit, without which applyBackup refuses a file's path.
    if (!contents.marriageBackup.empty()) lines.push_back(backupWords(BackupStep::Marriage, contents.marriageBackup));
    if (!contents.playerBackup.empty()) lines.push_back(backupWords(BackupStep::Player, contents.playerBackup));
    // Undoing comes after all moves, so each "undone" finds its "move" already read.
    for (const JournaledMove& move : contents.moves) {
        if (move.state == MoveState::Undone) lines.push_back(moveWords("undone", move.oldSlot, move.newSlot));
    }
    if (contents.placementsUndone) lines.push_back({kPlacementsUndone});
    return lines;
}

std::vector<std::string> undoneWords(const JournaledMove& move) { return moveWords("undone", move.oldSlot, move.newSlot); }

std::vector<std::string> placementsUndoneWords() { return {kPlacementsUndone}; }

// The reference points into contents and lasts only as long as it does. Reading and writing both
// go through here, so a step and its field are paired in one place.
std::string& backupPathOf(JournalContents& contents, BackupStep step) {
    if (step == BackupStep::Folder) return contents.backupFolder;
    return step == BackupStep::Player ? contents.playerBackup : contents.marriageBackup;
}

// Two words for the folder and three for a file, the difference by which applyBackup tells them
// apart.
std::vector<std::string> backupWords(BackupStep step, const std::string& path) {
    if (step == BackupStep::Folder) return {kBackup, path};
    return {kBackup, step == BackupStep::Player ? kBackupPlayer : kBackupMarriage, path};
}
