#include "packer/journal.h"

#include <cerrno>
#include <charconv>
#include <utility>

#include "packer/journal_line.h"
#include "packer/owners.h"

namespace {

// Where the journal lives: the data directory, the current one.
constexpr const char* kDataDirectory = "";

// The whole word has to be the number: an empty word, "12x", a leading space or plus sign, and a
// value too large for Number all give nullopt. As an int16_t, "32767" is read and "32768" is not.
template <class Number>
std::optional<Number> numberIn(const std::string& word) {
    Number value{};
    const auto [end, problem] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (problem != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::vector<std::string> moveWords(const char* word, std::int16_t oldSlot, std::int16_t newSlot) {
    return {word, std::to_string(oldSlot), std::to_string(newSlot)};
}

// The move a line names, in the state the line follows from; the last such.
JournaledMove* findMove(JournalContents& contents, std::int16_t oldSlot, std::int16_t newSlot, bool undoing) {
    // The same pair of slots can occur more than once, so the search runs from the newest move and
    // passes over those whose state doesn't fit. After a failed "move 5 2" and a second "move 5
    // 2", the line "done 5 2" finds the second.
    for (auto move = contents.moves.rbegin(); move != contents.moves.rend(); ++move) {
        if (move->oldSlot != oldSlot || move->newSlot != newSlot) continue;
        // A move can be undone from Started too: a run cut off between its "move" and "done" lines
        // leaves it there.
        const bool fits = undoing ? move->state == MoveState::Started || move->state == MoveState::Done
                                  : move->state == MoveState::Started;
        if (fits) return &*move;
    }
    return nullptr;
}

bool applyBegin(const std::vector<std::string>& words, JournalContents& contents) {
    if (words.size() != 5 || words[0] != "begin") return false;
    const auto size = numberIn<std::uint64_t>(words[1]);
    const auto device = numberIn<std::uint64_t>(words[2]);
    const auto inode = numberIn<std::uint64_t>(words[3]);
    if (!size || !device || !inode || words[4].empty()) return false;
    contents.original = {*size, *device, *inode};
    contents.tempName = words[4];
    return true;
}

bool applyMove(const std::vector<std::string>& words, JournalContents& contents) {
    const auto oldSlot = numberIn<std::int16_t>(words[1]);
    const auto newSlot = numberIn<std::int16_t>(words[2]);
    if (!oldSlot || !newSlot) return false;
    // Only "move" adds an entry. The other words change the state of one an earlier line added,
    // and are refused when there is none that fits.
    if (words[0] == "move") {
        contents.moves.push_back({*oldSlot, *newSlot, MoveState::Started});
        return true;
    }
    JournaledMove* move = findMove(contents, *oldSlot, *newSlot, words[0] == "undone");
    if (move == nullptr) return false;
    if (words[0] == "done") move->state = MoveState::Done;
    else if (words[0] == "failed") move->state = MoveState::Failed;
    else if (words[0] == "undone") move->state = MoveState::Undone;
    else return false;
    return true;
}

bool applyCommit(const std::vector<std::string>& words, JournalContents& contents) {
    if (words.size() != 2 || contents.committed) return false;
    if (words[1] != "none") {
        const auto slot = numberIn<std::int32_t>(words[1]);
        if (!slot) return false;
        contents.newMarriedSlot = *slot;
    }
    contents.committed = true;
    return true;
}

// A line after the first, applied to what the lines before it told.
bool apply(const std::vector<std::string>& words, JournalContents& contents) {
    if (words.size() == 3) return applyMove(words, contents);
    if (!words.empty() && words[0] == "commit") return applyCommit(words, contents);
    return false;
}

std::vector<std::string> beginWords(const JournalContents& contents) {
    const FileIdentity& original = contents.original;
    return {"begin", std::to_string(original.size), std::to_string(original.device), std::to_string(original.inode),
            contents.tempName};
}

// Lines that tell what contents holds, in the order a run writes them.
std::vector<std::vector<std::string>> linesOf(const JournalContents& contents) {
    std::vector<std::vector<std::string>> lines{beginWords(contents)};
    for (const JournaledMove& move : contents.moves) {
        lines.push_back(moveWords("move", move.oldSlot, move.newSlot));
        if (move.state == MoveState::Done) lines.push_back(moveWords("done", move.oldSlot, move.newSlot));
        if (move.state == MoveState::Failed) lines.push_back(moveWords("failed", move.oldSlot, move.newSlot));
    }
    if (contents.committed) {
        lines.push_back({"commit", contents.newMarriedSlot ? std::to_string(*contents.newMarriedSlot) : "none"});
    }
    for (const JournaledMove& move : contents.moves) {
        if (move.state == MoveState::Undone) lines.push_back(moveWords("undone", move.oldSlot, move.newSlot));
    }
    return lines;
}

dos::Error damaged(const std::string& name) { return dos::Error{dos::Op::Read, EBADMSG, name, {}}; }

}  // namespace

FileIdentity identityOf(const dos::Entry& entry) { return {entry.size, entry.device, entry.inode}; }

Journal::Journal(dos::File file, std::string name, JournalContents contents)
    : file_(std::move(file)), name_(std::move(name)), contents_(std::move(contents)) {}

dos::Result<Journal> Journal::begin(const std::string& tempName, const FileIdentity& original,
                                    std::string_view caseReference) {
    const std::string name = dos::inCaseStyleOf(kJournalName, caseReference);
    dos::Result<dos::File> file = dos::openFile(name, dos::OpenMode::WriteBinary);
    if (!file) return file.error();
    Journal journal(std::move(*file), name, JournalContents{tempName, original, {}, false, {}});
    dos::Status written = ownLikeDataDirectory(journal.file_);
    if (written) written = journal.append(beginWords(journal.contents_));
    // A journal whose name might not survive a crash announces nothing.
    const dos::Status entered = written ? dos::syncDirectory(kDataDirectory) : written;
    if (!entered) {
        (void)journal.remove();
        return entered.error();
    }
    return journal;
}

// readJournal passes over a torn last line but leaves it in the file. Writing the contents afresh
// drops it; lines appended after it would leave it in the middle, where it counts as damage. The
// journal starts with a closed file, which rewrite opens.
dos::Result<Journal> Journal::resume(const std::string& name, JournalContents contents) {
    Journal journal(dos::File{}, name, std::move(contents));
    if (const dos::Status rewritten = journal.rewrite(); !rewritten) return rewritten.error();
    return journal;
}

dos::Status Journal::rewrite() {
    (void)file_.close();
    const std::string sideName = dos::inCaseStyleOf(kRewrittenJournalName, name_);
    dos::Result<dos::File> side = dos::openFile(sideName, dos::OpenMode::WriteBinary);
    if (!side) return side.error();
    dos::Status written = ownLikeDataDirectory(*side);
    for (const std::vector<std::string>& words : linesOf(contents_)) {
        if (written) written = side->write(journalLine(words));
    }
    if (written) written = side->sync();
    const dos::Status closed = side->close();
    if (written) written = closed;
    if (written) written = dos::replaceFile(sideName, name_);
    if (!written) {
        (void)dos::deleteFile(sideName);
        return written;
    }
    if (const dos::Status entered = dos::syncDirectory(kDataDirectory); !entered) return entered;
    dos::Result<dos::File> file = dos::openFile(name_, dos::OpenMode::AppendBinary);
    if (!file) return file.error();
    file_ = std::move(*file);
    broken_.reset();
    return {};
}

dos::Status Journal::append(const std::vector<std::string>& words) {
    if (broken_) return *broken_;
    dos::Status written = file_.write(journalLine(words));
    if (written) written = file_.sync();
    if (!written) broken_ = written.error();
    return written;
}

dos::Status Journal::moving(std::int16_t oldSlot, std::int16_t newSlot) {
    const dos::Status written = append(moveWords("move", oldSlot, newSlot));
    if (written) contents_.moves.push_back({oldSlot, newSlot, MoveState::Started});
    return written;
}

dos::Status Journal::mark(std::int16_t oldSlot, std::int16_t newSlot, MoveState to, const char* word) {
    const dos::Status written = append(moveWords(word, oldSlot, newSlot));
    if (!written) return written;
    if (JournaledMove* move = findMove(contents_, oldSlot, newSlot, false)) move->state = to;
    return written;
}

dos::Status Journal::moved(std::int16_t oldSlot, std::int16_t newSlot) {
    return mark(oldSlot, newSlot, MoveState::Done, "done");
}

dos::Status Journal::moveFailed(std::int16_t oldSlot, std::int16_t newSlot) {
    return mark(oldSlot, newSlot, MoveState::Failed, "failed");
}

dos::Status Journal::commit(std::optional<std::int32_t> newMarriedSlot) {
    const dos::Status written = append({"commit", newMarriedSlot ? std::to_string(*newMarriedSlot) : "none"});
    if (written) {
        contents_.committed = true;
        contents_.newMarriedSlot = newMarriedSlot;
    }
    return written;
}

// move is an index into contents_.moves and has to be in range. The state changes only when the
// line is on disk.
dos::Status Journal::undone(std::size_t move) {
    JournaledMove& undoneMove = contents_.moves[move];
    const dos::Status written = append(moveWords("undone", undoneMove.oldSlot, undoneMove.newSlot));
    if (written) undoneMove.state = MoveState::Undone;
    return written;
}

// The directory is synced so that the deletion outlasts a crash; a journal that came back would be
// taken for an interrupted run.
dos::Status Journal::remove() {
    (void)file_.close();
    if (const dos::Status removed = dos::deleteFile(name_); !removed) return removed;
    return dos::syncDirectory(kDataDirectory);
}

// Gives nullopt when there is no journal, and a FoundJournal without contents when not even the
// first line is whole. A line that can't be read or doesn't follow from those before it is an
// error, unless it is the last.
dos::Result<std::optional<FoundJournal>> readJournal() {
    const dos::Result<dos::Entry> entry = dos::query(kJournalName);
    if (!entry) return entry.error();
    if (!entry->exists()) return std::optional<FoundJournal>{};
    FoundJournal found{entry->spelling, std::nullopt};
    dos::Result<dos::File> file = dos::openFile(found.name, dos::OpenMode::ReadBinary);
    if (!file) return file.error();
    // The lines are collected before any is applied, because a bad one is judged by whether
    // another follows it.
    std::vector<std::string> lines;
    for (std::string line;;) {
        const dos::Result<bool> more = file->readLine(line);
        if (!more) return more.error();
        if (!*more) break;
        lines.push_back(line);
    }
    JournalContents contents;
    bool begun = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::vector<std::string>> words = journalWords(lines[i]);
        // The first line must be a begin line, and begin is not accepted again after it. Of four
        // lines, a bad one at i = 3 is passed over, while one at i = 1 gives the damaged error.
        if (words && (begun ? apply(*words, contents) : applyBegin(*words, contents))) {
            begun = true;
            continue;
        }
        // Only the line being written when the run was cut off can be torn.
        if (i + 1 < lines.size()) return damaged(found.name);
    }
    // Without a whole first line the contents stay empty. begin returns only after syncing that
    // line, so the run had announced no step yet.
    if (begun) found.contents = std::move(contents);
    return std::optional<FoundJournal>{std::move(found)};
}
