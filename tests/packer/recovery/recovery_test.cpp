// Runs cut off dead, as by a kill or a power loss, at each call of the file
// layer: the next run finishes or undoes them by itself, and the directory
// ends as one uninterrupted run leaves it. Each run is a child process, so
// this one's file layer never sees the directory.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "captured_stderr.h"
#include "console/page_view.h"
#include "game_dir.h"
#include "packer/journal/journal_line.h"
#include "packer/recovery/recovery.h"
#include "packer/startup.h"
#include "packer_test.h"
#include "platform/dos/dos.h"
#include "platform/process/signals.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::CaseByCase;
using packertest::cutOffAt;
using packertest::exitCodeInChild;
using packertest::kCutOff;
using packertest::takenDiagnostics;


const std::string kOriginal = records("LDLDL");
const std::string kPacked = liveRecord(0) + liveRecord(2) + liveRecord(4);
// The dropped slots' mail is held until the commit, then deleted.
const Snapshot kBefore = {{"PLAYER.DAT", kOriginal}, {"MAIL1.DAT", "dropped\n"}, {"MAIL2.DAT", "two\r\n"},
                          {"MAIL3.DAT", "dropped"},  {"MAIL4.DAT", "four\n"},   {"MARRAGE.DAT", "4"}};
const Snapshot kAfter = {{"PLAYER.DAT", kPacked}, {"MAIL1.DAT", "two\r\n"}, {"MAIL2.DAT", "four\r\n"}, {"MARRAGE.DAT", "2\r\n"}};

// A chain of moves, 1 to 0, 2 to 1, 3 to 2, 4 to 3: each new number is
// another move's old one. Two letters alike, so only their place tells them
// apart; renamed and copied letters side by side, one empty.
const Snapshot kChainBefore = {{"PLAYER.DAT", records("DLLLL")}, {"MAIL0.DAT", "dropped\r\n"},
                               {"MAIL1.DAT", "same\r\n"},        {"MAIL2.DAT", "two\n"},
                               {"MAIL3.DAT", "same\r\n"},        {"MAIL4.DAT", ""}};
const Snapshot kChainAfter = {{"PLAYER.DAT", liveRecord(1) + liveRecord(2) + liveRecord(3) + liveRecord(4)},
                              {"MAIL0.DAT", "same\r\n"},
                              {"MAIL1.DAT", "two\r\n"},
                              {"MAIL2.DAT", "same\r\n"},
                              {"MAIL3.DAT", ""}};

// The exit code of a run in a child, or kCutOff when arm's kill came first.
int runInChild(const std::function<void()>& arm = {}) {
    return exitCodeInChild([] { return packDataDirectory(); }, arm);
}

// The recovery alone, in a child: its exit code, or 0 when a run would follow.
int recoverInChild(const std::function<void()>& arm) {
    return exitCodeInChild([] { return recoverInterruptedRun().value_or(0); }, arm);
}

class Recovery : public CaseByCase {
protected:
    void freshCase() { freshDirectory(*before_); }

    const Snapshot* before_ = &kBefore;

    // The calls of the kind a run makes from the start, as counted in a child.
    std::uint64_t callsOfARun(Kind kind, const std::function<void()>& before = {},
                              const std::function<void()>& run = [] { (void)packDataDirectory(); }) {
        freshCase();
        if (before) before();
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            faults().reset();
            run();
            const std::uint64_t calls = faults().calls(kind);
            (void)!::write(pipeFds[1], &calls, sizeof calls);
            ::_exit(0);
        }
        std::uint64_t calls = 0;
        (void)!::read(pipeFds[0], &calls, sizeof calls);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::waitpid(child, nullptr, 0);
        return calls;
    }
};

TEST_F(Recovery, ARunCutOffAtAnyStepIsFinishedOrUndoneByTheNext) {
    struct Case {
        const char* what;
        const Snapshot* before;
        const Snapshot* after;
    };
    const Case cases[] = {{"moves and drops", &kBefore, &kAfter}, {"a chain of moves", &kChainBefore, &kChainAfter}};
    for (const Case& c : cases) {
        before_ = c.before;
        const std::uint64_t calls = callsOfARun(Kind::Any);
        ASSERT_GT(calls, 20u);
        for (std::uint64_t n = 1; n <= calls; ++n) {
            freshCase();
            const std::string what = std::string(c.what) + ", cut off at call " + std::to_string(n);
            EXPECT_EQ(runInChild(cutOffAt(Kind::Any, n)), kCutOff) << what;
            EXPECT_EQ(runInChild(), 1) << what;
            EXPECT_EQ(snapshot(), *c.after) << what;
            EXPECT_EQ(runInChild(), 1) << what;
            EXPECT_EQ(snapshot(), *c.after) << what;
        }
    }
}

// A file system that refuses the rename that never replaces: each move is a
// link, its folder synced, then an unlink.
void refuseNoReplace() { faults().failNth(Kind::NoReplace, 1, dos::Repeat::FromThen, EINVAL); }

// Cut off at each step of those moves (between the link and the unlink the
// file has two names), with the links of the original's temporary name
// refused or not: the next run, the rename refused still or working again,
// ends as one uninterrupted run would.
TEST_F(Recovery, ARunCutOffInsideALinkAndUnlinkMoveIsFinishedOrUndoneByTheNext) {
    struct Case {
        const char* what;
        bool linksRefused;
        bool nextRefused;
    };
    const Case cases[] = {{"links made, next refused", false, true},
                          {"links made, next renames", false, false},
                          {"links refused, next refused", true, true}};
    for (const Case& c : cases) {
        const auto arm = [linksRefused = c.linksRefused] {
            refuseNoReplace();
            if (linksRefused) packertest::refuseLinks();
        };
        const std::uint64_t calls = callsOfARun(Kind::Fallback, {}, [&arm] {
            arm();
            (void)packDataDirectory();
        });
        ASSERT_GT(calls, 9u) << c.what;
        for (std::uint64_t n = 1; n <= calls; ++n) {
            freshCase();
            const std::string what = std::string(c.what) + ", cut off at step " + std::to_string(n);
            EXPECT_EQ(runInChild([&arm, n] {
                          arm();
                          cutOffAt(Kind::Fallback, n)();
                      }),
                      kCutOff)
                << what;
            EXPECT_EQ(runInChild(c.nextRefused ? std::function<void()>(refuseNoReplace) : std::function<void()>()), 1)
                << what;
            EXPECT_EQ(snapshot(), kAfter) << what;
        }
    }
}

// A dropped slot's mail in two spellings, both set aside, then the run
// ended before its commit: by SIGTERM, by a failure it rolls back (0100), or
// cut off dead and undone by the next run. The twins come back both, as they
// were, and no later run is kept from its work.
TEST_F(Recovery, CaseTwinsSetAsideComeBackBothWhateverEndsTheRun) {
    const Snapshot before = {{"PLAYER.DAT", records("LDL")}, {"MAIL1.DAT", "one"}, {"mail1.dat", "twin"},
                             {"MAIL2.DAT", "two\r\n"}};
    before_ = &before;
    freshCase();
    EXPECT_EQ(runInChild(), 1);
    const Snapshot packed = withRunFolder(snapshot());
    ASSERT_EQ(packed.at("DVPACK.OLD/<run>/mail1.dat"), "twin");
    // Renames: the player file's link, the twins set aside, MAIL2.DAT renamed.
    const std::uint64_t renames = callsOfARun(Kind::Rename);
    ASSERT_EQ(renames, 4u);
    for (std::uint64_t n = 1; n <= renames; ++n) {
        const std::string at = " at rename " + std::to_string(n);
        freshCase();
        EXPECT_EQ(runInChild([n] {
                      process::installSignalHandlers();
                      faults().onNth(Kind::Rename, n, [] { ::raise(SIGTERM); });
                  }),
                  1)
            << "SIGTERM" << at;
        EXPECT_EQ(snapshot(), before) << "SIGTERM" << at;
        EXPECT_EQ(runInChild(), 1) << "SIGTERM" << at;
        EXPECT_EQ(withRunFolder(snapshot()), packed) << "SIGTERM" << at;

        freshCase();
        EXPECT_EQ(runInChild(cutOffAt(Kind::Rename, n)), kCutOff) << "cut off" << at;
        EXPECT_EQ(runInChild(), 1) << "cut off" << at;
        EXPECT_EQ(withRunFolder(snapshot()), packed) << "cut off" << at;
    }
    // Cut off with both aside, and the game writes mail under one of the
    // spellings: neither twin goes back, both are named, and the run goes on.
    freshCase();
    EXPECT_EQ(runInChild(cutOffAt(Kind::Rename, 4)), kCutOff);
    putFile("mail1.dat", "the game's");
    const Snapshot cut = snapshot();
    std::string runFolder;
    for (const auto& [name, bytes] : cut) {
        if (name.rfind("DVPACK.OLD/", 0) == 0 && name.find('/', 11) == std::string::npos) runFolder = name;
    }
    EXPECT_EQ(runInChild(), 1);
    const Snapshot after = snapshot();
    EXPECT_EQ(after.at(runFolder + "/MAIL1.DAT"), "one");
    EXPECT_EQ(after.at(runFolder + "/mail1.dat"), "twin");
    EXPECT_EQ(after.at("MAIL1.DAT"), "two\r\n");

    freshCase();
    // The packed file's rename over the player file.
    EXPECT_EQ(runInChild([] { faults().failNth(Kind::Replace, 1); }), 100);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(runInChild(), 1);
    EXPECT_EQ(withRunFolder(snapshot()), packed);
}

// Slot 1's letter, in form, waits for its one rename to number 0 while
// slot 2's, LF-only, is copied onto number 1; slot 1's is empty, or the
// start of that copy (a greeting every letter begins with). Stopped at any
// call, by SIGTERM or dead, the run is undone or finished and the next one
// ends as an uninterrupted run would: slot 1's letter is never taken for
// the start of the copy.
TEST_F(Recovery, AnUndoNeverTakesALetterForTheStartOfACopy) {
    for (const std::string first : {"", "Dear player,\r\n"}) {
        const Snapshot before = {{"PLAYER.DAT", records("DLL")}, {"MAIL1.DAT", first},
                                 {"MAIL2.DAT", "Dear player,\nmeet at the inn\n"}};
        const Snapshot after = {{"PLAYER.DAT", liveRecord(1) + liveRecord(2)}, {"MAIL0.DAT", first},
                                {"MAIL1.DAT", "Dear player,\r\nmeet at the inn\r\n"}};
        before_ = &before;
        const std::uint64_t calls = callsOfARun(Kind::Any);
        for (std::uint64_t n = 1; n <= calls; ++n) {
            const std::string what = "MAIL1.DAT \"" + first + "\", call " + std::to_string(n);
            freshCase();
            EXPECT_EQ(runInChild(cutOffAt(Kind::Any, n)), kCutOff) << "cut off at " << what;
            EXPECT_EQ(runInChild(), 1) << "cut off at " << what;
            EXPECT_EQ(snapshot(), after) << "cut off at " << what;
            freshCase();
            // Before the signals are held, the signal ends the run before it changed anything.
            (void)runInChild([n] {
                process::installSignalHandlers();
                faults().onNth(Kind::Any, n, [] { ::raise(SIGTERM); });
            });
            const Snapshot stopped = snapshot();
            EXPECT_TRUE(stopped == before || stopped == after) << "SIGTERM at " << what;
            EXPECT_EQ(runInChild(), 1) << "SIGTERM at " << what;
            EXPECT_EQ(snapshot(), after) << "SIGTERM at " << what;
        }
    }
}

// Cut off once before the commit (so undone) and once after it (so
// finished), and the recovery itself cut off at each of its calls.
TEST_F(Recovery, ARecoveryCutOffAtAnyStepIsCompletedByTheNext) {
    // Renames: the player file moved aside, the three holds, then MAIL2.DAT
    // straight to MAIL1.DAT. Deletions: the three held files once committed,
    // then the run's three folders and the temporary file.
    struct Cut {
        Kind kind;
        std::uint64_t n;
    };
    for (const Cut firstCut : {Cut{Kind::Rename, 5}, Cut{Kind::Delete, 2}}) {
        const std::function<void()> cutRun = [firstCut] {
            (void)runInChild(cutOffAt(firstCut.kind, firstCut.n));
        };
        const std::uint64_t calls = callsOfARun(Kind::Any, cutRun);
        for (std::uint64_t n = 1; n <= calls; ++n) {
            freshCase();
            const std::string what = "cut at call " + std::to_string(firstCut.n) + " of kind " +
                                     std::to_string(static_cast<int>(firstCut.kind)) + ", then call " + std::to_string(n);
            cutRun();
            (void)runInChild(cutOffAt(Kind::Any, n));
            EXPECT_EQ(runInChild(), 1) << what;
            EXPECT_EQ(snapshot(), kAfter) << what;
        }
    }
}

// Nothing of the players lost: the player file or the temporary file holds
// the original or the packed file, each letter under its old or new number.
void expectNothingLost(Snapshot after, const std::string& what) {
    const auto players = [&](const std::string& bytes) {
        return after["PLAYER.DAT"] == bytes || after["RCTP0.$$$"] == bytes;
    };
    EXPECT_TRUE(players(kOriginal) || after["PLAYER.DAT"] == kPacked) << what;
    EXPECT_TRUE(letterKept(after, {"two\r\n"}, {"MAIL2.DAT", "MAIL1.DAT"})) << what;
    EXPECT_TRUE(letterKept(after, {"four\n", "four\r\n"}, {"MAIL4.DAT", "MAIL2.DAT"})) << what;
    EXPECT_TRUE(after["MARRAGE.DAT"] == "4" || after["MARRAGE.DAT"] == "2\r\n") << what;
}

// The recovery itself on a disk that fails one call, or every call from
// one on: nothing is lost, and the next clean run finishes the job.
TEST_F(Recovery, ARecoveryOnAFailingDiskLosesNothingAndTheNextRunFinishes) {
    for (const std::uint64_t firstCut : {2, 3}) {
        const std::function<void()> cutRun = [firstCut] { (void)runInChild(cutOffAt(Kind::Delete, firstCut)); };
        const std::uint64_t calls = callsOfARun(Kind::Any, cutRun, [] { (void)recoverInterruptedRun(); });
        for (const dos::Repeat repeat : {dos::Repeat::Once, dos::Repeat::FromThen}) {
            for (std::uint64_t n = 1; n <= calls; ++n) {
                freshCase();
                const std::string what = "deletion " + std::to_string(firstCut) +
                                         (repeat == dos::Repeat::Once ? ", then call " : ", then from call ") +
                                         std::to_string(n);
                cutRun();
                (void)recoverInChild([n, repeat] { faults().failNth(Kind::Any, n, repeat); });
                expectNothingLost(snapshot(), what);
                EXPECT_EQ(runInChild(), 1) << what;
                Snapshot again = snapshot();
                if (again.count("RCTP0.$$$") != 0 && again["RCTP0.$$$"] == kOriginal) again.erase("RCTP0.$$$");
                withoutHeldLeftovers(again);
                EXPECT_EQ(again, kAfter) << what;
            }
        }
    }
}

// Cut off between two letters renamed straight to their new numbers, and the
// game writes mail under the first one's old number meanwhile: the undo
// can't put that letter back, nor leave it under a number that is another
// player's again, so it stays in the run's folder; the next run packs what
// the game wrote.
TEST_F(Recovery, AnUndoThatFindsALettersOldNumberTakenSetsTheLetterAside) {
    const Snapshot before = {{"PLAYER.DAT", kOriginal}, {"MAIL2.DAT", "two\r\n"}, {"MAIL4.DAT", "four\r\n"}};
    freshDirectory(before);
    // Renames: the player file aside, MAIL2.DAT to MAIL1.DAT, then MAIL4.DAT's.
    EXPECT_EQ(runInChild(cutOffAt(Kind::Rename, 3)), kCutOff);
    ASSERT_EQ(fileBytes("MAIL1.DAT"), "two\r\n");
    putFile("MAIL2.DAT", "the game's\r\n");
    EXPECT_EQ(runInChild(), 1);
    EXPECT_EQ(withRunFolder(snapshot()), (Snapshot{{"PLAYER.DAT", kPacked},
                                                   {"MAIL1.DAT", "the game's\r\n"},
                                                   {"MAIL2.DAT", "four\r\n"},
                                                   {"DVPACK.OLD", "<dir>"},
                                                   {"DVPACK.OLD/<run>", "<dir>"},
                                                   {"DVPACK.OLD/<run>/MAIL2.DAT", "two\r\n"}}));
}

// With nothing dropped the new player file holds the original's bytes: the
// temporary file still goes back over it, so the directory is as it was,
// down to the player file's inode.
TEST_F(Recovery, ARunThatDroppedNothingIsUndoneToTheVeryFile) {
    const Snapshot unpacked = {{"PLAYER.DAT", records("LLL")}, {"MAIL1.DAT", "one\r\n"}};
    freshDirectory(unpacked);
    struct stat before {};
    ASSERT_EQ(::stat("PLAYER.DAT", &before), 0);
    // Writes: the journal's first line, the three records; the fifth is the commit line.
    EXPECT_EQ(runInChild(cutOffAt(Kind::Write, 5)), kCutOff);
    EXPECT_EQ(recoverInChild([] {}), 0);
    struct stat after {};
    ASSERT_EQ(::stat("PLAYER.DAT", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(snapshot(), unpacked);
}

// An interrupted run of the version before, its journal in the first
// format: the next run still finishes or undoes it.
TEST_F(Recovery, AJournalOfTheFirstFormatIsStillFinishedOrUndone) {
    struct Case {
        const char* what;
        bool committed;
    };
    for (const Case& c : {Case{"committed", true}, Case{"not committed", false}}) {
        freshDirectory({{"PLAYER.DAT", kPacked},
                        {"RCTP0.$$$", kOriginal},
                        {"MAIL1.DAT", "two\r\n"},
                        {"MAIL2.DAT", "four\r\n"},
                        {"MARRAGE.DAT", "4"}});
        struct stat st {};
        ASSERT_EQ(::stat("RCTP0.$$$", &st), 0);
        std::string journal = journalLine({"begin", std::to_string(kOriginal.size()), std::to_string(st.st_dev),
                                           std::to_string(st.st_ino), "RCTP0.$$$"});
        for (const char* word : {"move", "done"}) journal += journalLine({word, "2", "1"});
        for (const char* word : {"move", "done"}) journal += journalLine({word, "4", "2"});
        if (c.committed) journal += journalLine({"commit", "2"});
        putFile("DVPACK.JNL", journal);
        EXPECT_EQ(runInChild(), 1) << c.what;
        EXPECT_EQ(snapshot(), kAfter) << c.what;
    }
}

// The temporary name reused by a run in another directory while ours was
// cut off holds somebody else's file, which recovery never touches.
TEST_F(Recovery, AFileUnderTheTemporaryNameWithAnotherIdentityIsLeftAlone) {
    const TempDir shared;
    const EnvSetting tmp("TMP", shared.path());
    // After the commit, before the temporary file is deleted.
    freshCase();
    EXPECT_EQ(runInChild(cutOffAt(Kind::Delete, 3)), kCutOff);
    const std::string temp = shared.path() + "/RCTP0.$$$";
    ASSERT_EQ(::unlink(temp.c_str()), 0);
    putFile(temp, "another run's players");
    EXPECT_EQ(runInChild(), 1);
    EXPECT_EQ(snapshot(), kAfter);
    EXPECT_EQ(fileBytes(temp), "another run's players");
}

// TMP's folder replaced by another while the run was cut off: a name there
// is no file of the run's, even one more name of the original, and stays.
TEST_F(Recovery, ATemporaryFileInAnotherFolderThanTheJournaledOneIsLeftAlone) {
    const TempDir shared;
    const std::string journaled = shared.path() + "/tmp";
    const std::string moved = shared.path() + "/moved";
    ASSERT_EQ(::mkdir(journaled.c_str(), 0755), 0);
    const EnvSetting tmp("TMP", journaled);
    // After the commit, before the temporary file is deleted.
    freshCase();
    EXPECT_EQ(runInChild(cutOffAt(Kind::Delete, 3)), kCutOff);
    ASSERT_EQ(::rename(journaled.c_str(), moved.c_str()), 0);
    ASSERT_EQ(::mkdir(journaled.c_str(), 0755), 0);
    ASSERT_EQ(::link((moved + "/RCTP0.$$$").c_str(), (journaled + "/RCTP0.$$$").c_str()), 0);
    EXPECT_EQ(runInChild(), 1);
    EXPECT_EQ(snapshot(), kAfter);
    EXPECT_EQ(fileBytes(journaled + "/RCTP0.$$$"), kOriginal);
}

TEST_F(Recovery, AJournalWhoseOriginalIsGoneStopsTheRunWithNothingChanged) {
    const TempDir shared;
    const EnvSetting tmp("TMP", shared.path());
    freshCase();
    // Before the new player file is on disk (at the hold of MAIL3.DAT, the
    // third rename after the refused link): on a file system without links
    // the original is only in the temporary file.
    EXPECT_EQ(runInChild([] {
                  packertest::refuseLinks();
                  cutOffAt(Kind::Rename, 4)();
              }),
              kCutOff);
    ASSERT_EQ(::unlink((shared.path() + "/RCTP0.$$$").c_str()), 0);
    const Snapshot left = snapshot();
    EXPECT_EQ(left.count("DVPACK.JNL"), 1u);
    EXPECT_EQ(packDataDirectory(), 30);
    faults().reset();
    EXPECT_EQ(snapshot(), left);
    const std::string line = "\xFE ERROR #-300: Unable to recover interrupted run (DVPACK.JNL)...";
    EXPECT_EQ(page_view::textAt(1, 2, static_cast<int>(line.size())), line);
    // Both places the original was looked for, the temporary one as the run
    // spelt it, and what each holds.
    const std::string temp = shared.path() + "/RCTP0.$$$";
    EXPECT_EQ(left.count("PLAYER.DAT"), 0u);
    EXPECT_EQ(takenDiagnostics(), "dvpack: DVPACK.JNL: the original player data is neither PLAYER.DAT nor " + temp +
                                      " (PLAYER.DAT is missing, " + temp + " is missing)\n");
}

}  // namespace
