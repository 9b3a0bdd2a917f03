// The dvpack binary on a disk that fails under strace, cut off dead, copied
// with `cp -a`, and with files changed behind its back: the next runs finish
// or undo what was left, never lose players or letters, and say what they did.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "packer/game_dir.h"
#include "platform/dos/durability.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;
using e2e::Outcome;

const std::string kOriginal = records("LDLDL");
const std::string kPacked = liveRecord(0) + liveRecord(2) + liveRecord(4);
const Snapshot kBefore = {{"PLAYER.DAT", kOriginal}, {"MAIL2.DAT", "two\r\n"}, {"MAIL4.DAT", "four\r\n"}, {"MARRAGE.DAT", "4"}};
const Snapshot kAfter = {{"PLAYER.DAT", kPacked}, {"MAIL1.DAT", "two\r\n"}, {"MAIL2.DAT", "four\r\n"}, {"MARRAGE.DAT", "2\r\n"}};

std::vector<std::string> traced(const std::string& calls, const std::string& injection) {
    return {STRACE_BINARY, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e", "inject=" + injection};
}

// SIGKILL as the n-th call of the kind begins: a crash or power loss there.
std::vector<std::string> killedAt(const std::string& call, int n) {
    return traced(call, call + ":signal=KILL:when=" + std::to_string(n));
}

std::vector<std::string> failing(const std::string& call, const std::string& when) {
    return traced(call, call + ":error=EIO:when=" + when);
}

// The renames: MAIL2.DAT and MAIL4.DAT each straight to its new number (both
// are in the text copy's form; the player file's temporary name is a link).
// Cut off at the second, the first is placed and the second not, with no
// commit yet.
const std::vector<std::string> kBetweenTheMoves = killedAt("renameat2", 2);
// The unlink calls: the temporary file, the journal. Cut off at the first,
// the run is committed, its marriage saved and its held files gone.
const std::vector<std::string> kAfterTheCommit = killedAt("unlink", 1);

// The fsync calls of a run up to its commit line's: the journal's first
// line and directory, the temporary name's directory, two for each of the
// two folders made, the lines of the placements; the new player file and
// the directory go to disk by syncfs, or by an fsync each where the file
// system has no syncfs to trust; the directory once the packed file has the
// player file's name.
const bool kOneSync = dos::syncMethodFor(".") == dos::SyncMethod::FileSystem;
const std::string kCommitSync = kOneSync ? "10" : "12";
// Then the commit line's, the new marriage file's, and its directory's.
const std::string kMarriageDirectorySync = kOneSync ? "12" : "14";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The error line on row 11, where a run shows it once its window opened.
std::string row11(const Outcome& outcome) {
    if (!contains(outcome.out, "cursor ")) return "";
    return e2e::parseDump(outcome.out).rows[10];
}

class GameDir {
public:
    explicit GameDir(const Snapshot& files = kBefore) {
        for (const auto& [name, bytes] : files) putFile(dir.path() + "/" + name, bytes);
    }
    std::string path(const std::string& name = "") const { return name.empty() ? dir.path() : dir.path() + "/" + name; }
    Outcome run(const std::vector<std::string>& wrapper = {}, const std::vector<std::string>& env = {}) const {
        return e2e::runDvpack(dir.path(), env, {}, wrapper);
    }
    Snapshot files() const { return snapshot(dir.path()); }

    TempDir dir;
};

// Players and letters somewhere the manual page names: the player file or the
// temporary file whole, each letter under its player's old or new number,
// or set aside or held in "DVPACK.OLD".
void expectNothingLost(Snapshot after, const std::string& what) {
    EXPECT_TRUE(after["PLAYER.DAT"] == kOriginal || after["PLAYER.DAT"] == kPacked || after["RCTP0.$$$"] == kOriginal)
        << what;
    EXPECT_TRUE(letterKept(after, {"two\r\n"}, {"MAIL2.DAT", "MAIL1.DAT"})) << what;
    EXPECT_TRUE(letterKept(after, {"four\r\n"}, {"MAIL4.DAT", "MAIL2.DAT"})) << what;
    EXPECT_TRUE(after["MARRAGE.DAT"] == "4" || after["MARRAGE.DAT"] == "2\r\n") << what;
}

// fsync failing from the N-th on, as a dying disk does, for every N: the
// commit line's own sync among them. Whatever the run shows, the next run
// on a sound disk leaves exactly one packing's result.
TEST(DvpackRecovery, ADiskWhoseSyncsFailFromSomePointOn) {
    bool incompleteSeen = false;
    for (int n = 1; n < 40; ++n) {
        const GameDir game;
        const std::string what = "fsync failing from call " + std::to_string(n);
        const Outcome first = game.run(failing("fsync", std::to_string(n) + "+"));
        if (first.exitCode == 1 && game.files() == kAfter) break;  // past the run's last sync
        expectNothingLost(game.files(), what);
        if (present(game.path("DVPACK.JNL")) && first.exitCode == 100) {
            EXPECT_TRUE(contains(first.err, "the roll-back is incomplete")) << what << "\n" << first.err;
            EXPECT_TRUE(contains(first.err, "the next run finishes it")) << what << "\n" << first.err;
            incompleteSeen = true;
        }
        const Outcome next = game.run();
        EXPECT_EQ(next.exitCode, 1) << what << "\n" << next.err;
        EXPECT_EQ(game.files(), kAfter) << what << "\n" << first.err << next.err;
    }
    EXPECT_TRUE(incompleteSeen);
}

// Each failure once, of the calls that change or read files: 0200 only with
// the old number still in the file, -040 and 0020 without a journal left,
// and the next run finishing the job.
TEST(DvpackRecovery, EachCallFailingOnce) {
    for (const std::string call : {"openat", "fsync", "rename", "unlink", "write"}) {
        for (int n = 1; n < 60; ++n) {
            const GameDir game;
            const std::string what = call + " failing at call " + std::to_string(n);
            const Outcome first = game.run(failing(call, std::to_string(n)));
            if (first.exitCode == 1 && game.files() == kAfter && first.err.empty()) break;
            expectNothingLost(game.files(), what);
            const std::string line = row11(first);
            if (contains(line, "#0200")) {
                EXPECT_EQ(game.files()["MARRAGE.DAT"], "4") << what;
            }
            if (first.exitCode == 40 || first.exitCode == 20) {
                EXPECT_EQ(game.files(), kBefore) << what << "\n" << first.err;
            }
            (void)game.run();
            Snapshot again = game.files();
            // What the manual page says a failure leaves: the full copy behind a 0025, mail behind a -130.
            if (again["RCTP0.$$$"] == kOriginal || again["RCTP1.$$$"] == kPacked) continue;
            if (contains(line, "#-130")) continue;
            again.erase("RCTP0.$$$");
            again.erase("RCTP1.$$$");
            withoutHeldLeftovers(again);
            EXPECT_EQ(again, kAfter) << what << "\n" << first.err;
        }
    }
}

// A journal the run can't delete at its end stays behind a finished run;
// the game then writes the marriage file, and the next run keeps its number.
TEST(DvpackRecovery, AStaleJournalNeverOverwritesANewerMarriage) {
    const GameDir game;
    // The unlink calls: the temporary file, the journal (held files go relative to their folder).
    const Outcome first = game.run(failing("unlink", "2"));
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_TRUE(present(game.path("DVPACK.JNL")));
    EXPECT_TRUE(contains(first.err, "the next run tidies it up")) << first.err;
    putFile(game.path("MARRAGE.DAT"), "1\r\n");
    const Outcome next = game.run();
    EXPECT_EQ(next.exitCode, 1) << next.err;
    Snapshot expected = kAfter;
    expected["MARRAGE.DAT"] = "1\r\n";
    EXPECT_EQ(game.files(), expected);
}

// The marriage file put in place, only its directory's sync failing: the
// new number is there, so no 0200, and standard error says what may not be
// on disk yet.
TEST(DvpackRecovery, AMarriageReplacedWhoseDirectorySyncFailedIsNo0200) {
    const GameDir game;
    const Outcome outcome = game.run(failing("fsync", kMarriageDirectorySync));
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_FALSE(contains(outcome.out, "#0200")) << outcome.out;
    EXPECT_TRUE(contains(outcome.err, "MARRAGE.DAT holds the new number, but it may not be on disk yet"))
        << outcome.err;
    EXPECT_EQ(game.files(), kAfter);
}

// A marriage file that can't be written keeps the journal: while it stays
// read-only every run shows 0200 and packs nothing; once it can be written,
// the next run saves the new number before anything else.
TEST(DvpackRecovery, AfterA0200TheMarriageIsSavedByTheNextRun) {
    const GameDir game;
    ::chmod(game.path("MARRAGE.DAT").c_str(), 0444);
    const Outcome first = game.run();
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_TRUE(contains(row11(first), e2e::errorLine("0200", "Unable to save updated marrage status"))) << first.out;
    EXPECT_TRUE(contains(first.err, "the next run saves it")) << first.err;
    const Outcome stillReadOnly = game.run();
    EXPECT_EQ(stillReadOnly.exitCode, 1);
    EXPECT_TRUE(contains(stillReadOnly.out, "#0200")) << stillReadOnly.out;
    EXPECT_TRUE(present(game.path("DVPACK.JNL")));
    EXPECT_EQ(game.files()["PLAYER.DAT"], kPacked);
    ::chmod(game.path("MARRAGE.DAT").c_str(), 0644);
    const Outcome writable = game.run();
    EXPECT_EQ(writable.exitCode, 1) << writable.err;
    EXPECT_EQ(game.files(), kAfter);
}

// A run killed between its mail moves, then the directory copied with
// `cp -a`: a recovery in the copy finishes there and leaves the source, whose
// own next run finishes there too; a temporary file in an absolute TMP is
// only read by the copy, and taken away by the source's run, whose journal
// names that folder.
TEST(DvpackRecovery, ACopiedDirectoryRecoversOnItsOwn) {
    struct Case {
        const char* what;
        bool absoluteTmp;
    };
    for (const Case& c : {Case{"the temporary file inside", false}, Case{"an absolute TMP", true}}) {
        const TempDir tmp;
        const std::vector<std::string> env = c.absoluteTmp ? std::vector<std::string>{"TMP=" + tmp.path()}
                                                           : std::vector<std::string>{};
        const GameDir source;
        EXPECT_EQ(source.run(kBetweenTheMoves, env).exitCode, 128 + SIGKILL) << c.what;
        const TempDir copies;
        const std::string copy = copies.path() + "/game";
        ASSERT_EQ(std::system(("cp -a " + source.path() + " " + copy).c_str()), 0);
        const Snapshot sourceLeft = source.files();
        const Snapshot tmpLeft = snapshot(tmp.path());

        const Outcome inCopy = e2e::runDvpack(copy, env);
        EXPECT_EQ(inCopy.exitCode, 1) << c.what << "\n" << inCopy.err;
        EXPECT_EQ(snapshot(copy), kAfter) << c.what;
        EXPECT_EQ(source.files(), sourceLeft) << c.what;
        EXPECT_EQ(snapshot(tmp.path()), tmpLeft) << c.what;
        if (c.absoluteTmp) {
            EXPECT_TRUE(contains(inCopy.err, "is left as it is")) << inCopy.err;
        }

        const Outcome inSource = source.run({}, env);
        EXPECT_EQ(inSource.exitCode, 1) << c.what << "\n" << inSource.err;
        EXPECT_EQ(source.files(), kAfter) << c.what;
        // The source's journal tells which folder TMP was: its own run takes its file there.
        EXPECT_EQ(snapshot(tmp.path()), Snapshot{}) << c.what;
    }
}

// The game may delete a letter while a run is cut off: the undo goes on,
// putting back what it held, and tells of a letter that is gone altogether.
TEST(DvpackRecovery, AMissingMailFileDoesNotBlockTheRecovery) {
    struct Case {
        const char* what;
        bool notMovedYet;
        Snapshot after;
        std::string told;
    };
    Snapshot withoutTwo = kAfter;
    withoutTwo.erase("MAIL1.DAT");
    Snapshot withoutFour = kAfter;
    withoutFour.erase("MAIL2.DAT");
    const Case cases[] = {
        {"the placed letter", false, withoutTwo, "MAIL2.DAT is gone: neither it nor MAIL1.DAT exists\n"},
        {"the letter not moved yet", true, withoutFour, "MAIL4.DAT is gone: neither it nor MAIL2.DAT exists\n"},
    };
    for (const Case& c : cases) {
        const GameDir game;
        EXPECT_EQ(game.run(kBetweenTheMoves).exitCode, 128 + SIGKILL) << c.what;
        const std::string gone = c.notMovedYet ? "MAIL4.DAT" : "MAIL1.DAT";
        for (const auto& [path, content] : game.files()) {
            if (path.size() >= gone.size() && path.compare(path.size() - gone.size(), gone.size(), gone) == 0) {
                ASSERT_EQ(::unlink(game.path(path).c_str()), 0) << c.what;
            }
        }
        const Outcome next = game.run();
        EXPECT_EQ(next.exitCode, 1) << c.what << "\n" << next.err;
        EXPECT_TRUE(contains(next.err, c.told)) << c.what << "\n" << next.err;
        EXPECT_EQ(game.files(), c.after) << c.what;
    }
}

// One case for each way the disk can stand when a journal is found.
TEST(DvpackRecovery, WhatTheDiskHoldsDecides) {
    struct Case {
        const char* what;
        std::vector<std::string> cutOff;
        std::function<void(const GameDir&)> then;  // what changes on disk meanwhile
        int exitCode;
        Snapshot after;  // the journal apart
        bool journalKept;
        std::string told;
    };
    // The run that follows packs the game's one record, whose slot 0 leaves no slot 2 to be married.
    Snapshot gameWrote = kAfter;
    gameWrote["PLAYER.DAT"] = liveRecord(7);
    gameWrote["MARRAGE.DAT"] = "-1\r\n";
    gameWrote["RCTP0.$$$"] = kOriginal;
    const Case cases[] = {
        {"no complete first line", {}, [](const GameDir& g) { putFile(g.path("DVPACK.JNL"), "begin v2 1180"); }, 1,
         kAfter, false, ""},
        {"no commit, the original in place", killedAt("renameat2", 1), {}, 1, kAfter, false, "was undone"},
        {"no commit, the original under its name and the temporary one", kBetweenTheMoves, {}, 1, kAfter, false,
         "was undone"},
        {"committed, the packed file in place", kAfterTheCommit, {}, 1, kAfter, false, "was finished"},
        // The commit line reached the file but its sync failed, and so did the roll-back's.
        {"committed, the original back", failing("fsync", kCommitSync + "+"),
         [](const GameDir& g) {
             EXPECT_EQ(g.files()["PLAYER.DAT"], kOriginal);
             EXPECT_TRUE(contains(g.files()["DVPACK.JNL"], "\ncommit v2 "));
         },
         1, kAfter, false, "was undone"},
        {"committed, the game has written the player file since", kAfterTheCommit,
         [](const GameDir& g) { putFile(g.path("PLAYER.DAT"), liveRecord(7)); }, 1, gameWrote, false,
         "the player file has changed since"},
        {"no commit, the original nowhere", kBetweenTheMoves,
         [](const GameDir& g) {
             ASSERT_EQ(::unlink(g.path("RCTP0.$$$").c_str()), 0);
             ASSERT_EQ(::unlink(g.path("PLAYER.DAT").c_str()), 0);
             putFile(g.path("PLAYER.DAT"), liveRecord(7));
         },
         30, {}, true,
         "the original player data is neither PLAYER.DAT nor RCTP0.$$$"},
    };
    for (const Case& c : cases) {
        const GameDir game;
        if (!c.cutOff.empty()) {
            const int cutExit = game.run(c.cutOff).exitCode;
            EXPECT_TRUE(cutExit == 128 + SIGKILL || cutExit == 100) << c.what << ": " << cutExit;
        }
        if (c.then) c.then(game);
        const Snapshot before = game.files();
        const Outcome outcome = game.run();
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << "\n" << outcome.err;
        EXPECT_EQ(present(game.path("DVPACK.JNL")), c.journalKept) << c.what;
        Snapshot after = game.files();
        after.erase("DVPACK.JNL");
        Snapshot expected = c.after;
        if (c.exitCode == 30) {
            expected = before;
            expected.erase("DVPACK.JNL");
        }
        EXPECT_EQ(after, expected) << c.what;
        EXPECT_TRUE(contains(outcome.err, c.told)) << c.what << "\n" << outcome.err;
    }
}

}  // namespace
