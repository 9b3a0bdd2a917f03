// dvpack --check on the fixtures the packing tests use: each failure row,
// odd files, a journal, leftovers. After the check the directory is byte for
// byte as it was; the run that follows does what the check said.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "check_foretold.h"
#include "held_lock.h"
#include "packer/game_dir.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;

// Each letter is one record, with slots counted from 0: L is kept and D dropped. LDLDL therefore
// keeps 0, 2 and 4 and drops 1 and 3.
const std::string kOriginal = records("LDLDL");

// Slots 1 and 3 dropped with their mail, 2 and 4 moved to 1 and 2, a marriage to 4.
void fullGame() {
    // All names are relative, so the caller must already have changed into the game directory.
    putFile("PLAYER.DAT", kOriginal);
    for (const char* name : {"MAIL1.DAT", "MAIL2.DAT", "MAIL3.DAT", "MAIL4.DAT"}) {
        // Each letter holds its own file name as text, so that a moved letter can't be mistaken
        // for the one whose name it takes.
        putFile(name, std::string(name) + "\r\n");
    }
    putFile("MARRAGE.DAT", "4\r\n");
}

// A failed ASSERT leaves only this helper; the calling test goes on, though it is marked as
// failed.
void fifo(const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }

// The old file has to go first, because mkdir, symlink and mkfifo all refuse a name that is taken.
// If the unlink fails, by isn't called.
void replaced(const std::string& name, const std::function<void()>& by) {
    ASSERT_EQ(::unlink(name.c_str()), 0);
    by();
}

// Only the check's exit code is listed. The run's own isn't, as expectCheckForetellsRun ties the
// two together: 0 and 1 both stand for a run that ended with 1, without and with error lines on
// its screen.
struct Case {
    const char* what;
    std::function<void(const std::string& other)> setUp;  // in the game directory; other: a directory beside it
    std::vector<std::string> env;                         // "@" in a value stands for other
    int exitCode;                                         // the check's
};

void runCase(const Case& c, const char* base = "/tmp") {
    const TempDir game(base);
    // /dev/shm is a file system in memory, so with the default base this directory lies on another
    // file system than the game. The TMP=@ case rests on that; a base of /dev/shm would put both
    // on the same one.
    const TempDir other("/dev/shm");
    // Has to come before setUp, which writes its files by relative names.
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    c.setUp(other.path());
    std::vector<std::string> env = c.env;
    for (std::string& setting : env) {
        // Only the first @ of a setting is replaced: TMP=@ becomes TMP= followed by the path of
        // other.
        if (const auto at = setting.find('@'); at != std::string::npos) setting.replace(at, 1, other.path());
    }
    const e2e::Outcome check = e2e::expectCheckForetellsRun(game.path(), env, c.what);
    // The helper has already matched check and run with each other; the table's code also catches
    // the two agreeing on a wrong one.
    EXPECT_EQ(check.exitCode, c.exitCode) << c.what << "\n" << check.out << check.err;
    // Steps out before game goes out of scope, so that the process isn't left standing in a
    // directory that may be gone.
    ASSERT_EQ(::chdir("/"), 0);
}

TEST(DvpackCheck, ForetellsEachFailureRowAndChangesNothing) {
    const auto players = [](const std::string& bytes) {
        // The bytes are captured by value, since the returned function is called from the table
        // long after the argument has ended.
        return [bytes](const std::string&) {
            putFile("PLAYER.DAT", bytes);
            putFile("MAIL2.DAT", "mail\r\n");
        };
    };
    // The codes other than 1 are those the run itself must end with. The read-only marriage file
    // gives 1: the run completes, but with an error line on its screen.
    const Case cases[] = {
        {"no player file", [](const std::string&) { putFile("MAIL2.DAT", "mail"); }, {}, 10},
        {"0 bytes", players(""), {}, 5},
        {"235 bytes", players(kOriginal.substr(0, 235)), {}, 5},
        {"237 bytes", players(kOriginal.substr(0, 237)), {}, 50},
        {"32769 records", players(records(std::string(32769, 'L'))), {}, 50},
        {"the temporary file on another file system", players(kOriginal), {"TMP=@"}, 20},
        {"a read-only player file",
         [](const std::string&) {
             fullGame();
             makeReadOnly("PLAYER.DAT");
         },
         {}, 20},
        {"a read-only mail file that would have to move",
         [](const std::string&) {
             // Slot 2 is kept and becomes 1, so its letter would have to be renamed to MAIL1.DAT.
             fullGame();
             makeReadOnly("MAIL2.DAT");
         },
         {}, 13},
        {"a read-only mail file of a dropped slot",
         [](const std::string&) {
             // Slot 3 is dropped, so this letter would be deleted rather than moved, yet the code
             // is the same 13.
             fullGame();
             makeReadOnly("MAIL3.DAT");
         },
         {}, 13},
        {"DVPACK.OLD a file",
         [](const std::string&) {
             // Mail set aside goes into a folder of this name, and a plain file in its place keeps
             // that folder from being made.
             fullGame();
             putFile("DVPACK.OLD", "not a folder");
         },
         {}, 13},
        {"a read-only marriage file",
         [](const std::string&) {
             fullGame();
             makeReadOnly("MARRAGE.DAT");
         },
         {}, 1},
        {"a damaged journal",
         [](const std::string&) {
             // These are whole lines that don't make a journal, which ends the run with 30. A
             // journal whose first line was never finished gives 0 instead, as a case of
             // ForetellsCompletedRuns shows.
             fullGame();
             putFile("DVPACK.JNL", "not a journal\nnor this\n");
         },
         {}, 30},
    };
    for (const Case& c : cases) runCase(c);
}

// What mode bits keep from an ordinary user, and root reads and renames through.
TEST(DvpackCheck, ForetellsWhatAnOrdinaryUserCantDo) {
    // Giving files to another user and starting a program as that user both need root.
    if (::geteuid() != 0) GTEST_SKIP() << "not root: no other user to become";
    constexpr unsigned kNobody = 65534;
    const std::string nobody = std::to_string(kNobody);
    // The supplementary groups are cleared as well, since one kept from root could still open a
    // file the test means to lock away. The final -- ends setpriv's options, so that --check
    // reaches dvpack.
    const std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=" + nobody, "--regid=" + nobody,
                                               "--clear-groups", "--"};
    // Hides the Case above within this test: the game is the same in each row and only the locked
    // file differs.
    struct Case {
        const char* what;
        const char* lockedAway;  // the file no one but its owner may read or write
        int exitCode;
    };
    // An unreadable marriage file ends the run with 100, whereas one that can be read but not
    // written, as in the test before, lets it complete with an error line.
    const Case cases[] = {
        {"a marriage file that can't be read", "MARRAGE.DAT", 100},
        {"a player file that can't be read", "PLAYER.DAT", 10},
        {"a moving player's mail that can't be read", "MAIL2.DAT", 13},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        fullGame();
        // The order counts: the directory and all its files go to nobody first, so that the run
        // may make and rename entries there, and then one file goes back to root with mode 0600.
        // The other way round, chown -R would give that file away again.
        ASSERT_EQ(std::system(("chown -R " + nobody + ":" + nobody + " " + game.path()).c_str()), 0);
        ASSERT_EQ(::chown(c.lockedAway, 0, 0), 0);
        ASSERT_EQ(::chmod(c.lockedAway, 0600), 0);
        const e2e::Outcome check = e2e::expectCheckForetellsRun(game.path(), {}, c.what, asNobody);
        EXPECT_EQ(check.exitCode, c.exitCode) << c.what << "\n" << check.out << check.err;
        ASSERT_EQ(::chdir("/"), 0);
    }
}

// On a file system in memory, as 65535 names take a while on a disk.
TEST(DvpackCheck, ForetellsEveryTemporaryNameTaken) {
    runCase({"every temporary name taken",
             [](const std::string&) {
                 fullGame();
                 takeEveryTempName();
             },
             {}, 11},
            "/dev/shm");
}

TEST(DvpackCheck, ForetellsOddFilesInEachPlace) {
    // An odd file in a mail or marriage place costs an error line and the run still completes,
    // hence 1. In the player file's place it ends the run with 10.
    const Case cases[] = {
        {"a directory, with a file in it, as a dropped slot's mail",
         [](const std::string&) {
             fullGame();
             // The file inside makes this a directory that rmdir would refuse to remove.
             replaced("MAIL1.DAT", [] {
                 makeDir("MAIL1.DAT");
                 putFile("MAIL1.DAT/LETTER", "kept");
             });
         },
         {}, 1},
        {"a directory as a moving player's mail",
         [](const std::string&) {
             fullGame();
             replaced("MAIL2.DAT", [] { makeDir("MAIL2.DAT"); });
         },
         {}, 1},
        {"a symbolic link as a dropped slot's mail",
         [](const std::string&) {
             fullGame();
             // The link leads to a real file, so a program that followed it would see an ordinary
             // letter.
             putFile("ELSEWHERE.TXT", "elsewhere");
             replaced("MAIL3.DAT", [] { makeSymlink("ELSEWHERE.TXT", "MAIL3.DAT"); });
         },
         {}, 1},
        {"a FIFO as a moving player's mail",
         [](const std::string&) {
             // Nothing ever writes to this FIFO, so a plain open for reading would wait without
             // end.
             fullGame();
             replaced("MAIL4.DAT", [] { fifo("MAIL4.DAT"); });
         },
         {}, 1},
        {"case twins as a moving player's mail",
         [](const std::string&) {
             // Where the file system tells case apart, this is a second file beside MAIL2.DAT, and
             // both claim to be slot 2's mail.
             fullGame();
             putFile("mail2.dat", "twin\r\n");
         },
         {}, 1},
        {"a directory as the marriage file",
         [](const std::string&) {
             fullGame();
             replaced("MARRAGE.DAT", [] { makeDir("MARRAGE.DAT"); });
         },
         {}, 1},
        {"case twins as the marriage file",
         [](const std::string&) {
             // The twins disagree: 1 in this one, 4 in MARRAGE.DAT.
             fullGame();
             putFile("marrage.dat", "1\r\n");
         },
         {}, 1},
        {"a FIFO as the marriage file",
         [](const std::string&) {
             fullGame();
             replaced("MARRAGE.DAT", [] { fifo("MARRAGE.DAT"); });
         },
         {}, 1},
        {"a directory as the player file", [](const std::string&) { makeDir("PLAYER.DAT"); }, {}, 10},
        {"a symbolic link as the player file",
         [](const std::string&) {
             // The records behind the link are good ones, yet the code is 10: the kind of file
             // decides, not what it holds.
             putFile("ELSEWHERE.TXT", kOriginal);
             makeSymlink("ELSEWHERE.TXT", "PLAYER.DAT");
         },
         {}, 10},
        {"a FIFO as the player file", [](const std::string&) { fifo("PLAYER.DAT"); }, {}, 10},
        {"case twins as the player file",
         [](const std::string&) {
             // Twins with the same bytes are refused all the same.
             fullGame();
             putFile("player.dat", kOriginal);
         },
         {}, 10},
    };
    for (const Case& c : cases) runCase(c);
}

TEST(DvpackCheck, ForetellsCompletedRuns) {
    // Builds a setUp from pairs of name and bytes, where the bytes "<dir>" ask for a directory.
    // Entries are made in the order given, so PLTMP has to stand before PLTMP/RCTP0.$$$.
    const auto files = [](const std::vector<std::pair<std::string, std::string>>& named) {
        return [named](const std::string&) {
            for (const auto& [name, bytes] : named) {
                if (bytes == "<dir>") {
                    makeDir(name);
                } else {
                    putFile(name, bytes);
                }
            }
        };
    };
    // Each row expects 0, so its run must complete with no error line. In "no such slot", 65539 is
    // 65536 + 3: cut to 16 bits it would name slot 3, which LLLL does have, so the row tells a
    // full-width reading from a cut one.
    const Case cases[] = {
        {"players, mail and a marriage, without a terminal", [](const std::string&) { fullGame(); }, {"TERM=dumb"}, 0},
        {"nothing to drop", files({{"PLAYER.DAT", records("LLL")}, {"MAIL1.DAT", "a\x1A\nb"}, {"MARRAGE.DAT", "1"}}),
         {}, 0},
        {"every record dropped",
         files({{"PLAYER.DAT", records("DDD")}, {"MAIL0.DAT", "0"}, {"MAIL2.DAT", "2"}, {"MAIL3.DAT", "3"}}), {}, 0},
        {"mail with 1Ah and lone line feeds",
         files({{"PLAYER.DAT", records("DL")}, {"MAIL1.DAT", "one\ntwo\r\nthree\x1A\r\nlost"}}), {}, 0},
        {"the married player dropped", files({{"PLAYER.DAT", records("LLD")}, {"MARRAGE.DAT", "2"}}), {}, 0},
        {"no such slot", files({{"PLAYER.DAT", records("LLLL")}, {"MARRAGE.DAT", "65539"}}), {}, 0},
        {"no number", files({{"PLAYER.DAT", records("DL")}, {"MARRAGE.DAT", "\r\n"}}), {}, 0},
        {"a lower-case directory",
         files({{"player.dat", records("LDL")}, {"mail2.dat", "two"}, {"marrage.dat", "2"}}), {}, 0},
        {"a leftover temporary file", files({{"PLAYER.DAT", records("DL")}, {"RCTP0.$$$", "not ours"}}), {}, 0},
        {"a leftover in PLTMP and TMP",
         files({{"PLAYER.DAT", records("DL")}, {"PLTMP", "<dir>"}, {"PLTMP/RCTP0.$$$", "not ours"}}),
         {"TMP=PLTMP"}, 0},
        {"a PLTMP directory for the temporary file", files({{"PLAYER.DAT", records("DL")}, {"PLTMP", "<dir>"}}), {},
         0},
        {"a journal with no complete first line",
         [](const std::string&) {
             fullGame();
             // No line end follows, so the first line counts as never finished and the run
             // completes in spite of it.
             putFile("DVPACK.JNL", "begin v2 1180");
         },
         {}, 0},
    };
    for (const Case& c : cases) runCase(c);
}

// The plan in the words an operator reads, for the usual game.
TEST(DvpackCheck, SaysWhatARunWouldDo) {
    const TempDir game;
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    fullGame();
    // Runs the check alone, with no run after it, as only its wording is tested here.
    const e2e::Outcome check = e2e::runDvpack(game.path(), {"TERM=dumb"}, {"--check"});
    EXPECT_EQ(check.exitCode, 0);
    // The whole text is compared, so a changed word or order fails. From LDLDL, slot 2 moves to 1
    // and 4 to 2, which makes two letters moved and two deleted, and the marriage to 4 follows its
    // player to 2. MAIL1.DAT is deleted before MAIL2.DAT takes its name.
    EXPECT_EQ(check.out, e2e::namingDirectory(game.path(),
              "dvpack --check: what a run in this directory would do; nothing was changed\n"
              "PLAYER.DAT: 5 records, 3 kept, 2 dropped\n"
              "kept: 0, 2 -> 1, 4 -> 2\n"
              "dropped: 1, 3\n"
              "temporary file: RCTP0.$$$\n"
              "mail: MAIL1.DAT deleted, as slot 1 is dropped\n"
              "mail: MAIL2.DAT -> MAIL1.DAT (renamed)\n"
              "mail: MAIL3.DAT deleted, as slot 3 is dropped\n"
              "mail: MAIL4.DAT -> MAIL2.DAT (renamed)\n"
              "MARRAGE.DAT: 4 -> 2\n"
              "summary: dvpack: PLAYER.DAT: 5 records, 3 kept, 2 dropped; 2 mail files moved, 2 deleted, 0 set "
              "aside; MARRAGE.DAT 4 -> 2\n"
              "exit code 0: a run would complete with no error line\n"));
    EXPECT_EQ(check.err, "");
    ASSERT_EQ(::chdir("/"), 0);
}

// A check never waits: while another run holds the directory it says so and ends.
TEST(DvpackCheck, ALockHeldElsewhereEndsItAtOnceWith10) {
    const TempDir game;
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    fullGame();
    // Noted before the lock is taken and compared while it is still held, so taking the lock must
    // leave no trace in the directory either.
    const std::string untouched = e2e::treeState(game.path());
    const e2e::HeldLock other(game.path());
    ASSERT_TRUE(other.held());
    // A check that waited would wait as long as other lives, which is to the end of this test; the
    // five-second limit turns that into a failure instead of a hang.
    const e2e::Outcome check =
        e2e::Started(game.path(), {}, e2e::Streams::Apart, {"--check"}).finishWithin(std::chrono::seconds(5));
    EXPECT_FALSE(check.hung);
    EXPECT_EQ(check.exitCode, 10);
    EXPECT_EQ(check.out,
              "dvpack --check: another dvpack run holds this directory, and a run would wait for it; nothing was "
              "checked\n");
    EXPECT_EQ(e2e::treeState(game.path()), untouched);
    ASSERT_EQ(::chdir("/"), 0);
}

// What --check writes to a terminal of its own, as at a prompt, and its exit code.
std::pair<std::string, int> checkedOnATerminal(const std::string& dir) {
    int terminal = -1;
    // The child gets a new terminal as its input, output and error output, and the parent reads
    // the other end, so both kinds of output arrive mixed in one text.
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        char* const argv[] = {const_cast<char*>(DVPACK_BINARY), const_cast<char*>("--check"), nullptr};
        // This is the child's whole environment; nothing is inherited from the test's own.
        char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>("TERM=xterm-256color"),
                              const_cast<char*>("DVPACK_CLOCK=virtual"), nullptr};
        // The child leaves by _exit, so that it neither goes on as a second copy of the test
        // program nor runs its exit handlers.
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv, envp);
        ::_exit(127);
    }
    std::string written;
    char buffer[4096];
    // Once the child has closed its side, Linux reports an error here rather than an end of file,
    // so both end the loop. Reading comes before waitpid because a child whose terminal buffer is
    // full would block and never exit.
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        written.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no real exit code equals.
    return {written, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// At a terminal as anywhere: plain lines, no screen, no terminal mode switched.
TEST(DvpackCheck, AtATerminalItWritesOnlyItsLines) {
    const TempDir game;
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    fullGame();
    const std::string untouched = e2e::treeState(game.path());
    const auto [written, exitCode] = checkedOnATerminal(game.path());
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(written.rfind("dvpack --check: ", 0), 0u) << written;
    // Terminal control sequences begin with the escape character, so a text without one switched
    // no mode and moved no cursor.
    EXPECT_EQ(written.find('\x1B'), std::string::npos) << written;
    // A terminal by default turns each line feed into a carriage return and line feed, so the text
    // looked for stops short of the line's end.
    EXPECT_NE(written.find("\nexit code 0: a run would complete with no error line"), std::string::npos) << written;
    EXPECT_EQ(e2e::treeState(game.path()), untouched);
    ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
