// The journal's lines and the journal read back: a line cut short is told
// from a whole one, only the last line may be, and what the lines say is
// what the run wrote.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "game_dir.h"
#include "packer/journal.h"
#include "packer/journal_line.h"
#include "packer_test.h"

namespace {

using namespace gamedir;
using packertest::PackerTest;
using Words = std::vector<std::string>;

// Each list of words goes through journalLine and back through journalWords, which takes the line
// without its newline. The newline may stand only at the end, so one inside a word has to be
// written some other way; otherwise that word would split the line in two.
TEST(JournalLine, WordsComeBackAsWrittenWhateverTheyHold) {
    const Words cases[] = {
        {"begin", "472", "2049", "1234", "PLTMP\\RCTP0.$$$"},
        {"begin", "1", "2", "3", "/tmp/with space/100% sure\n\x7F"},
        {"commit", "none"},
        {"move", "32767", "0"},
        // Empty words, the fuzzer's first among them: a lone empty word, and one
        // that lost the blank after it.
        {""},
        {"", "move", "2"},
        {"", ""},
        {"done", "", "1"},
    };
    for (const Words& words : cases) {
        const std::string line = journalLine(words);
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1) << words.back();
        EXPECT_EQ(journalWords(line.substr(0, line.size() - 1)), words) << words.back();
    }
}

TEST(JournalLine, ALineCutShortOrChangedIsNoLine) {
    const std::string line = journalLine({"done", "4", "2"});
    const std::string text = line.substr(0, line.size() - 1);
    // The cuts run from the empty text to one character short of the whole, so a cut that still
    // leaves whole words must be refused too.
    for (std::size_t cut = 0; cut < text.size(); ++cut) EXPECT_EQ(journalWords(text.substr(0, cut)), std::nullopt) << cut;
    std::string changed = text;
    // In "done 4 2" index 5 is the 4, so the changed line still reads as a well-formed "done 5 2"
    // and its words alone don't give it away.
    changed[5] = '5';
    EXPECT_EQ(journalWords(changed), std::nullopt);
    EXPECT_EQ(journalWords("move 2 1 0000000g"), std::nullopt);
}

// Adds nothing to PackerTest; it gives the tests that work on a journal file a suite name of their
// own.
class JournalFile : public PackerTest {};

TEST_F(JournalFile, ReadBackItTellsWhatTheRunDid) {
    dos::Result<Journal> journal = Journal::begin("PLTMP\\RCTP3.$$$", {472, 7, 99}, "PLAYER.DAT");
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->moving(2, 1).ok());
    ASSERT_TRUE(journal->moved(2, 1).ok());
    ASSERT_TRUE(journal->moving(4, 2).ok());
    ASSERT_TRUE(journal->moveFailed(4, 2).ok());
    // This move gets neither moved nor moveFailed, so it must read back as Started even though a
    // commit follows.
    ASSERT_TRUE(journal->moving(5, 3).ok());
    ASSERT_TRUE(journal->commit(-1).ok());
    // The argument is the index of a move in the order begun, not a slot: 0 is the move from 2 to
    // 1. It was already moved, and the later line decides, so it reads back as Undone.
    ASSERT_TRUE(journal->undone(0).ok());
    const dos::Result<std::optional<FoundJournal>> read = readJournal();
    // Three layers are checked before the dereference below: the read succeeded, a journal was
    // found, and it has contents.
    ASSERT_TRUE(read && *read && (*read)->contents);
    const JournalContents& contents = *(*read)->contents;
    EXPECT_EQ(contents.tempName, "PLTMP\\RCTP3.$$$");
    EXPECT_EQ(contents.original, (FileIdentity{472, 7, 99}));
    ASSERT_EQ(contents.moves.size(), 3u);
    EXPECT_EQ(contents.moves[0].state, MoveState::Undone);
    EXPECT_EQ(contents.moves[1].state, MoveState::Failed);
    EXPECT_EQ(contents.moves[2].state, MoveState::Started);
    EXPECT_TRUE(contents.committed);
    EXPECT_EQ(contents.newMarriedSlot, -1);
}

TEST_F(JournalFile, OnlyTheLastLineMayBeCutShort) {
    const std::string begin = journalLine({"begin", "236", "1", "2", "RCTP0.$$$"});
    const std::string move = journalLine({"move", "2", "1"});
    // Seven characters give "move 2 ", with the second slot and the newline gone.
    const std::string torn = move.substr(0, 7);
    struct Case {
        const char* what;
        std::string bytes;
        // When this is false the read must fail with EBADMSG, and the two fields after it aren't
        // looked at.
        bool readable;
        std::size_t moves;
        bool begun;
    };
    const Case cases[] = {
        {"a torn last line", begin + move + torn, true, 1, true},
        {"a torn first and only line", torn, true, 0, false},
        {"empty", "", true, 0, false},
        {"a torn line before another", begin + torn + "\n" + move, false, 0, false},
        {"a done without its move", begin + journalLine({"done", "2", "1"}) + move, false, 0, false},
    };
    for (const Case& c : cases) {
        putFile("DVPACK.JNL", c.bytes);
        const dos::Result<std::optional<FoundJournal>> read = readJournal();
        ASSERT_EQ(read.ok(), c.readable) << c.what;
        if (!c.readable) {
            EXPECT_EQ(read.error().err, EBADMSG) << c.what;
            continue;
        }
        // A journal that is empty or holds only a torn line still counts as found; it merely has
        // no contents, as no whole begin line was read.
        ASSERT_TRUE(*read) << c.what;
        EXPECT_EQ((*read)->contents.has_value(), c.begun) << c.what;
        if ((*read)->contents) {
            EXPECT_EQ((*read)->contents->moves.size(), c.moves) << c.what;
        }
    }
}

// Going on after a torn line writes the journal afresh, so the next line
// doesn't follow the torn one.
TEST_F(JournalFile, ResumedAfterATornLineItReadsWhole) {
    const std::string begin = journalLine({"begin", "236", "1", "2", "RCTP0.$$$"});
    putFile("DVPACK.JNL", begin + journalLine({"move", "2", "1"}) + "done 2");
    dos::Result<std::optional<FoundJournal>> read = readJournal();
    ASSERT_TRUE(read && *read && (*read)->contents);
    // Resuming starts from the contents read, which hold the begin and the one move but nothing of
    // the torn "done 2".
    dos::Result<Journal> journal = Journal::resume((*read)->name, *(*read)->contents);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->undone(0).ok());
    // Comparing all the bytes shows that the torn text is gone and that undone(0) wrote the slots
    // of move 0, 2 and 1, rather than its index.
    EXPECT_EQ(fileBytes("DVPACK.JNL"), begin + journalLine({"move", "2", "1"}) + journalLine({"undone", "2", "1"}));
    EXPECT_FALSE(present("DVPACK.NEW"));
}

}  // namespace
