// Mail files: the text copy, a dropped slot's mail, and moves that never
// lose or double a player's mail.

#include <gtest/gtest.h>
#include <sys/stat.h>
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
using packertest::held;
using packertest::kStarted;
using packertest::PackerTest;
using packertest::setAside;

class Mail : public PackerTest {
protected:
    // Copies FROM.TXT into TO.TXT through text streams.
    dos::Status copy() {
        dos::Result<dos::File> from = dos::openFile("FROM.TXT", dos::OpenMode::ReadText);
        dos::Result<dos::File> to = dos::openFile("TO.TXT", dos::OpenMode::WriteText);
        EXPECT_TRUE(from && to);
        const dos::Status copied = copyTextStream(*from, *to);
        (void)to->close();
        // The target is closed by now, so a test can read back what was written; the status
        // returned is the copy's own.
        return copied;
    }
};

TEST(MailName, NumbersTheSlotInDecimal) {
    EXPECT_EQ(mailName(0), "MAIL0.DAT");
    EXPECT_EQ(mailName(12), "MAIL12.DAT");
    // The largest number a signed 16-bit slot can hold.
    EXPECT_EQ(mailName(32767), "MAIL32767.DAT");
}

TEST_F(Mail, TheTextCopyDropsCarriageReturnsEndsAt1AhAndEndsLinesWithCrLf) {
    struct Case {
        std::string from;
        std::string to;
    };
    // The 9000 lines come to 97,890 bytes, more than a 16-bit count can hold. They already end in
    // CR LF, so they must come through unchanged.
    std::string longText;
    for (int i = 0; i < 9000; ++i) longText += "line " + std::to_string(i) + "\r\n";
    // Carriage returns are dropped and a line feed is written as the pair, so a lone feed gains a
    // return and a lone return vanishes. 1Ah ends the text wherever it stands and is not copied
    // itself; other control and high bytes pass as they are.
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
        // The message is cut to 20 characters so that a failure of the long text stays readable.
        EXPECT_EQ(fileBytes("TO.TXT"), c.to) << c.from.substr(0, 20);
    }
}

TEST_F(Mail, TheTextCopyStopsAtAFailingReadOrWrite) {
    putFile("FROM.TXT", "abcdef");
    // The text is read byte by byte: the fourth read is the one for "d", and "abc" has been
    // written by then.
    faults().failNth(Kind::Read, 4);
    const dos::Status readFailed = copy();
    ASSERT_FALSE(readFailed.ok());
    EXPECT_EQ(readFailed.error().op, dos::Op::Read);
    EXPECT_EQ(fileBytes("TO.TXT"), "abc");

    // The count starts with the arming, so the three writes of the copy before don't use it up.
    // Opening for writing empties TO.TXT: the "a" found there is what this copy wrote before its
    // second write failed.
    faults().failNth(Kind::Write, 2);
    const dos::Status writeFailed = copy();
    ASSERT_FALSE(writeFailed.ok());
    EXPECT_EQ(writeFailed.error().op, dos::Op::Write);
    EXPECT_EQ(fileBytes("TO.TXT"), "a");
}

// After SetAside the run can go on, with a note of what happened; after Fatal it can't.
enum class Ends { Fine, SetAside, Fatal };

struct MailCase {
    const char* what;
    // Runs in the case's own directory once the journal has begun, so the faults it arms are not
    // spent on the journal's creation.
    std::function<void()> setUp;
    Ends ends;
    // The whole directory and not just the mail, so a leftover such as half a copy fails the case
    // too.
    Snapshot after;
};

// The run's folders as a case leaves them, with the files in them.
Snapshot folders(Snapshot files, bool withHeld) {
    files["DVPACK.OLD"] = "<dir>";
    files[setAside()] = "<dir>";
    // The held folder is expected where something was held or a hold was tried; a case that merely
    // sets mail aside leaves none.
    if (withHeld) files[held()] = "<dir>";
    return files;
}

Ends endOf(const MailOutcome& outcome) {
    // Fatal is tested first, so it wins even if the outcome also says that something was set
    // aside.
    if (outcome.fatal) return Ends::Fatal;
    return outcome.setAside ? Ends::SetAside : Ends::Fine;
}

// Each case in a fresh directory with a journal, begun before the case arms
// its faults and removed before the files are compared. Nothing is
// committed, so held files are still there.
void runCases(const MailCase* first, const MailCase* last,
              const std::function<MailOutcome(RunFolders&, Journal&)>& call) {
    for (const MailCase* c = first; c != last; ++c) {
        // Made anew for each round and gone at its end, so no case sees another's files. A failed
        // ASSERT returns from runCases, and the cases after it are not run.
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        faults().reset();
        dos::Result<Journal> journal = Journal::begin("RCTP0.$$$", {}, "PLAYER.DAT");
        ASSERT_TRUE(journal);
        RunFolders runFolders(kStarted, "PLAYER.DAT");
        c->setUp();
        const MailOutcome outcome = call(runFolders, *journal);
        // A fault that the call never reached must not strike the journal's removal or the
        // snapshot.
        faults().reset();
        EXPECT_TRUE(journal->remove().ok());
        EXPECT_EQ(endOf(outcome), c->ends) << c->what;
        // Notes go with setting aside: a fine end has nothing to tell, and a fatal one reports
        // through its error instead.
        EXPECT_EQ(outcome.notes.empty(), c->ends != Ends::SetAside) << c->what;
        EXPECT_EQ(snapshot(), c->after) << c->what;
    }
}

TEST_F(Mail, ADroppedSlotsMailIsHeldUntilTheCommitOrSetAsideWhenItIsNoPlainFile) {
    // Both folders keep the spelling found on disk, so mail3.dat is held as mail3.dat. MAIL30.DAT
    // begins like the name of slot 3 but is another slot's mail, and with nothing to hold or set
    // aside not even the folders are made.
    const MailCase cases[] = {
        {"none", [] {}, Ends::Fine, {}},
        {"there", [] { putFile("MAIL3.DAT", "mail"); }, Ends::Fine, folders({{held("MAIL3.DAT"), "mail"}}, true)},
        {"in lower case", [] { putFile("mail3.dat", "mail"); }, Ends::Fine,
         folders({{held("mail3.dat"), "mail"}}, true)},
        {"another slot's", [] { putFile("MAIL30.DAT", "mail"); }, Ends::Fine, {{"MAIL30.DAT", "mail"}}},
        {"two spellings",
         [] {
             putFile("MAIL3.DAT", "one");
             putFile("Mail3.dat", "two");
         },
         Ends::SetAside, folders({{setAside("MAIL3.DAT"), "one"}, {setAside("Mail3.dat"), "two"}}, false)},
        {"a symbolic link",
         [] {
             // The link itself is moved and not what it points to: ELSEWHERE keeps its name and
             // content.
             putFile("ELSEWHERE", "kept");
             makeSymlink("ELSEWHERE", "MAIL3.DAT");
         },
         Ends::SetAside, folders({{"ELSEWHERE", "kept"}, {setAside("MAIL3.DAT"), "-> ELSEWHERE"}}, false)},
        {"a directory", [] { makeDir("MAIL3.DAT"); }, Ends::SetAside, folders({{setAside("MAIL3.DAT"), "<dir>"}}, false)},
        {"a FIFO", [] { ASSERT_EQ(::mkfifo("MAIL3.DAT", 0644), 0); }, Ends::SetAside,
         folders({{setAside("MAIL3.DAT"), "<fifo>"}}, false)},
        // The run refuses to start over one; met here, the file stays and the run can't go on.
        {"read-only",
         [] {
             putFile("MAIL3.DAT", "mail");
             makeReadOnly("MAIL3.DAT");
         },
         Ends::Fatal, folders({{"MAIL3.DAT", "mail"}}, true)},
        {"the hold fails",
         [] {
             // The held folder is already there when the rename into it fails, so it stays behind
             // empty and the mail keeps its name.
             putFile("MAIL3.DAT", "mail");
             faults().failNth(Kind::Rename, 1);
         },
         Ends::Fatal, folders({{"MAIL3.DAT", "mail"}}, true)},
    };
    runCases(std::begin(cases), std::end(cases),
             [](RunFolders& runFolders, Journal& journal) { return dropMail(3, runFolders, journal); });
}

TEST_F(Mail, AMoveLeavesTheMailUnderExactlyOneNumberAndTheOldFileHeld) {
    const std::string mine = "Dear player,\r\nhello.\r\n";
    // A move leaves two files: the text copy under the new number and the old file, byte for byte,
    // in the held folder.
    const Snapshot moved = folders({{"MAIL1.DAT", mine}, {held("MAIL2.DAT"), mine}}, true);
    const Snapshot asideMine = folders({{setAside("MAIL2.DAT"), mine}}, false);
    // Puts the letter down before the case arms its faults or adds an obstacle. The text is
    // captured by reference, which holds because the cases run before the test returns; arm is
    // copied, as the parameter is gone by then.
    const auto withMine = [&](std::function<void()> arm) {
        return [&mine, arm] {
            putFile("MAIL2.DAT", mine);
            arm();
        };
    };
    // A failure before the copy is complete ends in a set-aside: what was written of MAIL1.DAT is
    // taken away and the whole letter goes to the run's folder. The old letter is opened first and
    // the new file second, so the second open is the new file's. Once the copy stands, a failed
    // hold is fatal instead, as the letter is then under both numbers. A read-only letter is met
    // earlier still, before any folder is made.
    const MailCase cases[] = {
        {"no mail", [] {}, Ends::Fine, {}},
        {"moved", withMine([] {}), Ends::Fine, moved},
        {"moved as the text copy makes it, held as it was", [] { putFile("MAIL2.DAT", "a\nb\r\n\rc\x1A rest"); },
         Ends::Fine, folders({{"MAIL1.DAT", "a\r\nb\r\nc"}, {held("MAIL2.DAT"), "a\nb\r\n\rc\x1A rest"}}, true)},
        {"empty", [] { putFile("MAIL2.DAT", ""); }, Ends::Fine,
         folders({{"MAIL1.DAT", ""}, {held("MAIL2.DAT"), ""}}, true)},
        {"found in lower case", [&] { putFile("mail2.dat", mine); }, Ends::Fine,
         folders({{"MAIL1.DAT", mine}, {held("mail2.dat"), mine}}, true)},
        {"another file under the new number", withMine([] { putFile("mail1.dat", "not mine"); }), Ends::SetAside,
         folders({{setAside("MAIL2.DAT"), mine}, {"mail1.dat", "not mine"}}, false)},
        {"a directory under the new number",
         withMine([] {
             // The directory has a file in it, to show that neither it nor its content is touched
             // when it blocks the new number.
             makeDir("MAIL1.DAT");
             putFile("MAIL1.DAT/KEEP", "x");
         }),
         Ends::SetAside, folders({{setAside("MAIL2.DAT"), mine}, {"MAIL1.DAT", "<dir>"}, {"MAIL1.DAT/KEEP", "x"}}, false)},
        {"two spellings", withMine([] { putFile("mail2.dat", "twin"); }), Ends::SetAside,
         folders({{setAside("MAIL2.DAT"), mine}, {setAside("mail2.dat"), "twin"}}, false)},
        {"a symbolic link",
         [&] {
             putFile("ELSEWHERE", mine);
             makeSymlink("ELSEWHERE", "MAIL2.DAT");
         },
         Ends::SetAside, folders({{"ELSEWHERE", mine}, {setAside("MAIL2.DAT"), "-> ELSEWHERE"}}, false)},
        {"a directory", [] { makeDir("MAIL2.DAT"); }, Ends::SetAside, folders({{setAside("MAIL2.DAT"), "<dir>"}}, false)},
        {"a FIFO", [] { ASSERT_EQ(::mkfifo("MAIL2.DAT", 0644), 0); }, Ends::SetAside,
         folders({{setAside("MAIL2.DAT"), "<fifo>"}}, false)},
        {"read-only, so nothing is copied", withMine([] { makeReadOnly("MAIL2.DAT"); }), Ends::Fatal,
         {{"MAIL2.DAT", mine}}},
        {"won't open", withMine([] { faults().failNth(Kind::Open, 1); }), Ends::SetAside, asideMine},
        {"the new file won't open", withMine([] { faults().failNth(Kind::Open, 2); }), Ends::SetAside, asideMine},
        {"a read fails half-way", withMine([] { faults().failNth(Kind::Read, 8); }), Ends::SetAside, asideMine},
        {"a write fails half-way", withMine([] { faults().failNth(Kind::Write, 8); }), Ends::SetAside, asideMine},
        {"the new file's close fails", withMine([] { faults().failNth(Kind::Close, 2); }), Ends::SetAside, asideMine},
        // Mail under both numbers, for the undo that must follow to tidy up.
        {"the old file can't be held", withMine([] { faults().failNth(Kind::Rename, 1); }), Ends::Fatal,
         folders({{"MAIL1.DAT", mine}, {"MAIL2.DAT", mine}}, true)},
    };
    runCases(std::begin(cases), std::end(cases), [](RunFolders& runFolders, Journal& journal) {
        return moveMail(2, 1, "PLAYER.DAT", runFolders, journal);
    });
}

TEST_F(Mail, ANewMailFileTakesTheCaseOfTheDirectory) {
    dos::Result<Journal> journal = Journal::begin("RCTP0.$$$", {}, "PLAYER.DAT");
    ASSERT_TRUE(journal);
    RunFolders runFolders(kStarted, "PLAYER.DAT");
    putFile("MAIL7.DAT", "x");
    // The third argument sets the case of the new name: an all lower-case reference turns
    // MAIL7.DAT into mail0.dat.
    const MailOutcome first = moveMail(7, 0, "player.dat", runFolders, *journal);
    ASSERT_FALSE(first.fatal);
    EXPECT_TRUE(first.moved);
    putFile("MAIL9.DAT", "y");
    // Mixed case is not imitated: Player.Dat leads to the upper-case MAIL1.DAT.
    const MailOutcome second = moveMail(9, 1, "Player.Dat", runFolders, *journal);
    ASSERT_FALSE(second.fatal);
    EXPECT_TRUE(second.moved);
    ASSERT_TRUE(journal->remove().ok());
    // One RunFolders serves both moves, so both old letters lie in the same held folder.
    EXPECT_EQ(snapshot(),
              folders({{"mail0.dat", "x"}, {"MAIL1.DAT", "y"}, {held("MAIL7.DAT"), "x"}, {held("MAIL9.DAT"), "y"}}, true));
}

TEST_F(Mail, ASetAsideSaysWhereTheMailWentAndWhichFileWasInTheWay) {
    dos::Result<Journal> journal = Journal::begin("RCTP0.$$$", {}, "PLAYER.DAT");
    ASSERT_TRUE(journal);
    RunFolders runFolders(kStarted, "PLAYER.DAT");
    putFile("MAIL2.DAT", "mine");
    putFile("MAIL1.DAT", "other");
    const MailOutcome outcome = moveMail(2, 1, "PLAYER.DAT", runFolders, *journal);
    EXPECT_TRUE(outcome.setAside);
    // The reason given is the failed open of the new file. It fails with "File exists" instead of
    // overwriting, and that is what keeps the other letter whole.
    EXPECT_EQ(outcome.notes, std::vector<std::string>{"MAIL2.DAT was set aside as " + setAside("MAIL2.DAT") +
                                                      ": open MAIL1.DAT: File exists"});
    ASSERT_TRUE(journal->remove().ok());
}

TEST_F(Mail, AnotherRunsFolderOfTheSameSecondIsNeverUsed) {
    // The plain name for this second is taken and so is the one ending in -2, so the run has to go
    // on to -3. The earlier letter has the same file name as tonight's; in a shared folder the two
    // would collide.
    makeDir("DVPACK.OLD");
    makeDir(setAside());
    putFile(setAside("MAIL1.DAT"), "last night's");
    makeDir(setAside() + "-2");
    putFile("MAIL1.DAT", "tonight's");
    dos::Result<Journal> journal = Journal::begin("RCTP0.$$$", {}, "PLAYER.DAT");
    ASSERT_TRUE(journal);
    RunFolders runFolders(kStarted, "PLAYER.DAT");
    EXPECT_TRUE(dropMail(1, runFolders, *journal).notes.empty());
    ASSERT_TRUE(journal->remove().ok());
    EXPECT_EQ(fileBytes(setAside("MAIL1.DAT")), "last night's");
    EXPECT_EQ(fileBytes(setAside() + "-3/HELD/MAIL1.DAT"), "tonight's");
}

// A link where the run's folders belong leads nowhere: nothing moves through it.
TEST_F(Mail, AFolderThatIsALinkIsNeverFollowed) {
    const TempDir elsewhere;
    makeSymlink(elsewhere.path(), "DVPACK.OLD");
    putFile("MAIL1.DAT", "mail");
    dos::Result<Journal> journal = Journal::begin("RCTP0.$$$", {}, "PLAYER.DAT");
    ASSERT_TRUE(journal);
    RunFolders runFolders(kStarted, "PLAYER.DAT");
    const MailOutcome outcome = dropMail(1, runFolders, *journal);
    ASSERT_TRUE(outcome.fatal);
    // ENOTDIR comes back although the link leads to a real directory: the entry itself is judged
    // and not its target.
    EXPECT_EQ(outcome.fatal->err, ENOTDIR);
    ASSERT_TRUE(journal->remove().ok());
    // The mail is still under its own name and the link is as it was, so the refusal came before
    // anything moved.
    EXPECT_EQ(snapshot(), (Snapshot{{"MAIL1.DAT", "mail"}, {"DVPACK.OLD", "-> " + elsewhere.path()}}));
    EXPECT_EQ(snapshot(elsewhere.path()), Snapshot{});
}

// What the journal says of a move: once started, it is done or, cleaned up,
// failed; a move refused before it starts is not there at all.
TEST_F(Mail, AMoveIsJournaledOnceItStarts) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        // The states the journal holds after the call, in its own order; empty when it tells of no
        // move.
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
             // The first read succeeds and the second fails, so the move has started and there is
             // a copy to clean up. Once that is deleted the move is marked Failed.
             putFile("MAIL2.DAT", "two");
             faults().failNth(Kind::Read, 2);
         },
         {MoveState::Failed}, false},
        // A copy that stays is for an undo to take away.
        {"the copy fails and stays", [] {
             // The read fails as before, and then the delete that would clean up fails too. With
             // the copy still there the move may not be called Failed, so it stays Started.
             putFile("MAIL2.DAT", "two");
             faults().failNth(Kind::Read, 2);
             faults().failNth(Kind::Delete, 1);
         },
         {MoveState::Started}, false},
        // The journal's line is its first sync: nothing may happen that it doesn't tell.
        {"the journal can't be written", [] {
             // The sync fails before anything is copied: the move has no entry, and the journal
             // reports itself broken.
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
        RunFolders runFolders(kStarted, "PLAYER.DAT");
        c.setUp();
        (void)moveMail(2, 1, "PLAYER.DAT", runFolders, *journal);
        faults().reset();
        std::vector<MoveState> states;
        for (const JournaledMove& move : journal->contents().moves) states.push_back(move.state);
        // The outcome of moveMail was dropped above because the journal is what counts here: an
        // undo has nothing else to go by.
        EXPECT_EQ(states, c.journaled) << c.what;
        EXPECT_EQ(journal->broken().has_value(), c.journalBroken) << c.what;
        // A move the journal doesn't tell of could not be undone, so the letter must still be in
        // its old place, unchanged.
        if (c.journalBroken) {
            EXPECT_EQ(fileBytes("MAIL2.DAT"), "two") << c.what;
        }
        (void)journal->remove();
    }
}

}  // namespace
