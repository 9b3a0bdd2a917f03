// Mail files: the text copy, a dropped slot's mail, and moves that never
// lose or double a player's mail.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game_dir.h"
#include "packer/mail.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::PackerTest;

class Mail : public PackerTest {
protected:
    // Copies FROM.TXT into TO.TXT through text streams.
    dos::Status copy() {
        dos::Result<dos::File> from = dos::openFile("FROM.TXT", dos::OpenMode::ReadText);
        dos::Result<dos::File> to = dos::openFile("TO.TXT", dos::OpenMode::WriteText);
        EXPECT_TRUE(from && to);
        const dos::Status copied = copyTextStream(*from, *to);
        (void)to->close();
        return copied;
    }
};

TEST(MailName, NumbersTheSlotInDecimal) {
    EXPECT_EQ(mailName(0), "MAIL0.DAT");
    EXPECT_EQ(mailName(12), "MAIL12.DAT");
    EXPECT_EQ(mailName(32767), "MAIL32767.DAT");
}

TEST_F(Mail, TheTextCopyDropsCarriageReturnsEndsAt1AhAndEndsLinesWithCrLf) {
    struct Case {
        std::string from;
        std::string to;
    };
    std::string longText;
    for (int i = 0; i < 9000; ++i) longText += "line " + std::to_string(i) + "\r\n";
    const Case cases[] = {
        {"", ""},
        {"Hello\r\nthere\r\n", "Hello\r\nthere\r\n"},
        {"lone\nfeeds\n", "lone\r\nfeeds\r\n"},
        {"lone\rreturn\r\n", "lonereturn\r\n"},
        {"cut\r\nhere\x1A and never\r\nafter", "cut\r\nhere"},
        {"\x1A", ""},
        {"bytes \x01\xFE\xFF stay", "bytes \x01\xFE\xFF stay"},
        {longText, longText},
    };
    for (const Case& c : cases) {
        putFile("FROM.TXT", c.from);
        EXPECT_TRUE(copy().ok());
        EXPECT_EQ(fileBytes("TO.TXT"), c.to) << c.from.substr(0, 20);
    }
}

TEST_F(Mail, TheTextCopyStopsAtAFailingReadOrWrite) {
    putFile("FROM.TXT", "abcdef");
    faults().failNth(Kind::Read, 4);
    const dos::Status readFailed = copy();
    ASSERT_FALSE(readFailed.ok());
    EXPECT_EQ(readFailed.error().op, dos::Op::Read);
    EXPECT_EQ(fileBytes("TO.TXT"), "abc");

    faults().failNth(Kind::Write, 2);
    const dos::Status writeFailed = copy();
    ASSERT_FALSE(writeFailed.ok());
    EXPECT_EQ(writeFailed.error().op, dos::Op::Write);
    EXPECT_EQ(fileBytes("TO.TXT"), "a");
}

struct MailCase {
    const char* what;
    std::function<void()> setUp;
    bool ok;
    Snapshot after;
};

// Each case in a fresh directory with a journal, begun before the case arms
// its faults and removed before the files are compared.
void runCases(const MailCase* first, const MailCase* last, const std::function<dos::Status(Journal&)>& call) {
    for (const MailCase* c = first; c != last; ++c) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        faults().reset();
        dos::Result<Journal> journal = Journal::begin("RCTP0.$$$", {}, "PLAYER.DAT");
        ASSERT_TRUE(journal);
        c->setUp();
        const dos::Status result = call(*journal);
        faults().reset();
        EXPECT_TRUE(journal->remove().ok());
        EXPECT_EQ(result.ok(), c->ok) << c->what;
        EXPECT_EQ(snapshot(), c->after) << c->what;
    }
}

TEST_F(Mail, ADroppedSlotsMailIsDeletedUnlessItIsNoPlainFile) {
    const MailCase cases[] = {
        {"none", [] {}, true, {}},
        {"there", [] { putFile("MAIL3.DAT", "mail"); }, true, {}},
        {"in lower case", [] { putFile("mail3.dat", "mail"); }, true, {}},
        {"another slot's", [] { putFile("MAIL30.DAT", "mail"); }, true, {{"MAIL30.DAT", "mail"}}},
        {"two spellings",
         [] {
             putFile("MAIL3.DAT", "one");
             putFile("Mail3.dat", "two");
         },
         false, {{"MAIL3.DAT", "one"}, {"Mail3.dat", "two"}}},
        {"a symbolic link",
         [] {
             putFile("ELSEWHERE", "kept");
             makeSymlink("ELSEWHERE", "MAIL3.DAT");
         },
         false, {{"ELSEWHERE", "kept"}, {"MAIL3.DAT", "-> ELSEWHERE"}}},
        // Whether the deletion succeeds is not examined.
        {"read-only",
         [] {
             putFile("MAIL3.DAT", "mail");
             makeReadOnly("MAIL3.DAT");
         },
         true, {{"MAIL3.DAT", "mail"}}},
        {"a directory", [] { makeDir("MAIL3.DAT"); }, true, {{"MAIL3.DAT", "<dir>"}}},
    };
    runCases(std::begin(cases), std::end(cases), [](Journal&) {
        // Counted when a file is gone.
        const std::size_t before = snapshot().size();
        MailCounts counts;
        const dos::Status dropped = dropMail(3, counts);
        EXPECT_EQ(counts.deleted, before - snapshot().size());
        EXPECT_EQ(counts.moved, 0u);
        return dropped;
    });
}

TEST_F(Mail, AMoveLeavesTheMailUnderExactlyOneNumber) {
    const std::string mine = "Dear player,\r\nhello.\r\n";
    const Snapshot stays = {{"MAIL2.DAT", mine}};
    const Snapshot moved = {{"MAIL1.DAT", mine}};
    const MailCase cases[] = {
        {"no mail", [] {}, true, {}},
        {"moved", [&] { putFile("MAIL2.DAT", mine); }, true, moved},
        {"moved as the text copy makes it", [] { putFile("MAIL2.DAT", "a\nb\r\n\rc\x1A rest"); }, true,
         {{"MAIL1.DAT", "a\r\nb\r\nc"}}},
        {"empty", [] { putFile("MAIL2.DAT", ""); }, true, {{"MAIL1.DAT", ""}}},
        {"found in lower case", [&] { putFile("mail2.dat", mine); }, true, moved},
        {"another file under the new number",
         [&] {
             putFile("MAIL2.DAT", mine);
             putFile("mail1.dat", "not mine");
         },
         false, {{"MAIL2.DAT", mine}, {"mail1.dat", "not mine"}}},
        {"a directory under the new number",
         [&] {
             putFile("MAIL2.DAT", mine);
             makeDir("MAIL1.DAT");
             putFile("MAIL1.DAT/KEEP", "x");
         },
         false, {{"MAIL2.DAT", mine}, {"MAIL1.DAT", "<dir>"}, {"MAIL1.DAT/KEEP", "x"}}},
        {"two spellings",
         [&] {
             putFile("MAIL2.DAT", mine);
             putFile("mail2.dat", "twin");
         },
         false, {{"MAIL2.DAT", mine}, {"mail2.dat", "twin"}}},
        {"a symbolic link",
         [&] {
             putFile("ELSEWHERE", mine);
             makeSymlink("ELSEWHERE", "MAIL2.DAT");
         },
         false, {{"ELSEWHERE", mine}, {"MAIL2.DAT", "-> ELSEWHERE"}}},
        {"a directory", [] { makeDir("MAIL2.DAT"); }, false, {{"MAIL2.DAT", "<dir>"}}},
        {"read-only, so nothing is copied",
         [&] {
             putFile("MAIL2.DAT", mine);
             makeReadOnly("MAIL2.DAT");
         },
         false, stays},
        {"won't open",
         [&] {
             putFile("MAIL2.DAT", mine);
             faults().failNth(Kind::Open, 1);
         },
         false, stays},
        {"the new file won't open",
         [&] {
             putFile("MAIL2.DAT", mine);
             faults().failNth(Kind::Open, 2);
         },
         false, stays},
        {"a read fails half-way",
         [&] {
             putFile("MAIL2.DAT", mine);
             faults().failNth(Kind::Read, 8);
         },
         false, stays},
        {"a write fails half-way",
         [&] {
             putFile("MAIL2.DAT", mine);
             faults().failNth(Kind::Write, 8);
         },
         false, stays},
        {"the new file's close fails",
         [&] {
             putFile("MAIL2.DAT", mine);
             faults().failNth(Kind::Close, 2);
         },
         false, stays},
        {"the old file can't be deleted",
         [&] {
             putFile("MAIL2.DAT", mine);
             faults().failNth(Kind::Delete, 1);
         },
         false, stays},
    };
    runCases(std::begin(cases), std::end(cases), [](Journal& journal) {
        // Counted when the mail is under the new number alone.
        MailCounts counts;
        const dos::Status moved = moveMail(2, 1, "PLAYER.DAT", journal, counts);
        EXPECT_EQ(counts.moved, moved.ok() && present("MAIL1.DAT") ? 1u : 0u);
        EXPECT_EQ(counts.deleted, 0u);
        return moved;
    });
}

TEST_F(Mail, ANewMailFileTakesTheCaseOfTheDirectory) {
    dos::Result<Journal> journal = Journal::begin("RCTP0.$$$", {}, "PLAYER.DAT");
    ASSERT_TRUE(journal);
    putFile("MAIL7.DAT", "x");
    MailCounts counts;
    ASSERT_TRUE(moveMail(7, 0, "player.dat", *journal, counts).ok());
    putFile("MAIL9.DAT", "y");
    ASSERT_TRUE(moveMail(9, 1, "Player.Dat", *journal, counts).ok());
    EXPECT_EQ(counts.moved, 2u);
    ASSERT_TRUE(journal->remove().ok());
    EXPECT_EQ(snapshot(), (Snapshot{{"mail0.dat", "x"}, {"MAIL1.DAT", "y"}}));
}

TEST_F(Mail, ARefusedMoveSaysWhichFileIsInTheWay) {
    dos::Result<Journal> journal = Journal::begin("RCTP0.$$$", {}, "PLAYER.DAT");
    ASSERT_TRUE(journal);
    putFile("MAIL2.DAT", "mine");
    putFile("MAIL1.DAT", "other");
    MailCounts counts;
    const dos::Status refused = moveMail(2, 1, "PLAYER.DAT", *journal, counts);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().err, EEXIST);
    EXPECT_EQ(refused.error().name, "MAIL1.DAT");
}

// What the journal says of a move: once started, it is done or, cleaned up,
// failed; a move refused before it starts is not there at all.
TEST_F(Mail, AMoveIsJournaledOnceItStarts) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<MoveState> journaled;
        bool journalBroken;
    };
    const Case cases[] = {
        {"moved", [] { putFile("MAIL2.DAT", "two"); }, {MoveState::Done}, false},
        {"no mail", [] {}, {}, false},
        {"refused: another file under the new number",
         [] {
             putFile("MAIL2.DAT", "two");
             putFile("MAIL1.DAT", "one");
         },
         {}, false},
        {"the copy fails", [] {
             putFile("MAIL2.DAT", "two");
             faults().failNth(Kind::Read, 2);
         },
         {MoveState::Failed}, false},
        // A copy that stays is for an undo to take away.
        {"the copy fails and stays", [] {
             putFile("MAIL2.DAT", "two");
             faults().failNth(Kind::Read, 2);
             faults().failNth(Kind::Delete, 1);
         },
         {MoveState::Started}, false},
        // The journal's line is its first sync: nothing may happen that it doesn't tell.
        {"the journal can't be written", [] {
             putFile("MAIL2.DAT", "two");
             faults().failNth(Kind::Sync, 1);
         },
         {}, true},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        dos::Result<Journal> journal = Journal::begin("RCTP0.$$$", {}, "PLAYER.DAT");
        ASSERT_TRUE(journal);
        c.setUp();
        MailCounts counts;
        (void)moveMail(2, 1, "PLAYER.DAT", *journal, counts);
        faults().reset();
        std::vector<MoveState> states;
        for (const JournaledMove& move : journal->contents().moves) states.push_back(move.state);
        EXPECT_EQ(states, c.journaled) << c.what;
        EXPECT_EQ(journal->broken().has_value(), c.journalBroken) << c.what;
        if (c.journalBroken) {
            EXPECT_EQ(fileBytes("MAIL2.DAT"), "two") << c.what;
        }
        (void)journal->remove();
    }
}

}  // namespace
