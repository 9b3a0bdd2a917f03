// SIGTERM at each call of a run, in a child with the program's signal
// handling: before the new player file is on disk the run stops at a record
// boundary and puts everything back; after it, it finishes its file steps
// without pauses. Either way the window is off, and the signal ends it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "console/page_view.h"
#include "game_dir.h"
#include "packer/base/interruption.h"
#include "packer/startup.h"
#include "packer_test.h"
#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "platform/process/signals.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::CaseByCase;

const std::string kOriginal = records("LDLDL");
const std::string kPacked = liveRecord(0) + liveRecord(2) + liveRecord(4);
// The dropped slots' mail, with bytes a text copy would change, must come
// back exactly after an undo.
const Snapshot kBefore = {{"PLAYER.DAT", kOriginal},   {"MAIL1.DAT", "dropped\nlone\rfeeds\x1A"},
                          {"MAIL2.DAT", "two\r\n"},   {"MAIL3.DAT", "dropped too\n"},
                          {"MAIL4.DAT", "four\r\n"},  {"MARRAGE.DAT", "4"}};
const Snapshot kAfter = {{"PLAYER.DAT", kPacked}, {"MAIL1.DAT", "two\r\n"}, {"MAIL2.DAT", "four\r\n"}, {"MARRAGE.DAT", "2\r\n"}};

// What the child tells when the run did not end as it should have.
constexpr int kWindowLeft = 3;
constexpr int kCursorHidden = 4;
constexpr int kKeptWaiting = 5;
constexpr int kNotToldWhere = 6;

std::uint32_t ticks() { return pc::machine().timing().elapsedTicks(); }

// A run in a child with the program's signal handling and arm's faults:
// its end, 128 + the signal that ended it, or what check found wrong after
// the run, or 0 if the signal never came.
int runWithSignalHandling(const std::function<void()>& arm, const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        faults().reset();
        process::installSignalHandlers();
        arm();
        (void)packDataDirectory();
        if (const int wrong = check(); wrong != 0) ::_exit(wrong);
        endByHeldSignal();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

int runWithSignalAt(std::uint64_t n, int sig) {
    static std::uint32_t signalled = 0;
    static int raised = 0;
    raised = sig;
    const auto arm = [n] {
        faults().onNth(Kind::Any, n, [] {
            signalled = ticks();
            ::raise(raised);
        });
    };
    return runWithSignalHandling(arm, [] {
        // The last status field may stay; the frame and the pauses may not.
        if (page_view::charAt(12, 8) == 0xDA && page_view::attrAt(12, 8) == 0x10) return kWindowLeft;
        if (pc::machine().video().cursorStart() == 3) return kCursorHidden;
        if (signalled != 0 && ticks() - signalled >= 2) return kKeptWaiting;
        return 0;
    });
}

int runWithSigtermAt(std::uint64_t n) { return runWithSignalAt(n, SIGTERM); }

// SIGTERM while the records are copied, and the undo's replace fails: the
// run still ends by the signal, having said where the players are.
int runWithSigtermAndNoPutBack() {
    const auto arm = [] {
        // The first write is the journal's first line, the second record 0.
        // Only an original moved aside, as without links, can fail to come back.
        packertest::refuseLinks();
        faults().onNth(Kind::Write, 2, [] { ::raise(SIGTERM); });
        faults().failNth(Kind::Replace, 1);
    };
    return runWithSignalHandling(arm, [] {
        const std::string line = "\xFE ERROR #0100: Player data is in RCTP0.$$$...";
        return page_view::textAt(1, 11, static_cast<int>(line.size())) == line ? 0 : kNotToldWhere;
    });
}

// A run cut off dead, as by a power loss, before the old MAIL4.DAT is held
// (the fifth rename, after the player file's and three holds): its journal
// is left for the next run to undo.
void cutOffRun() {
    const pid_t child = ::fork();
    if (child == 0) {
        faults().reset();
        faults().onNth(Kind::Rename, 5, [] { ::_exit(0); });
        (void)packDataDirectory();
        ::_exit(1);
    }
    ::waitpid(child, nullptr, 0);
}

class Signal : public CaseByCase {
protected:
    void freshCase() { freshDirectory(kBefore); }
};

// Without a terminal display a hang-up is a termination signal like SIGTERM.
TEST_F(Signal, BeforeThePlayersAreOnDiskItAllGoesBackAfterItTheRunFinishes) {
    for (int sig : {SIGTERM, SIGHUP}) {
        bool packedSeen = false;
        bool originalWithinTheRun = false;
        for (std::uint64_t n = 1;; ++n) {
            freshCase();
            const int end = runWithSignalAt(n, sig);
            const std::string what = std::string(strsignal(sig)) + " at call " + std::to_string(n);
            // Past the end of the run the signal never came.
            if (end == 0) break;
            EXPECT_EQ(end, 128 + sig) << what;
            const Snapshot after = snapshot();
            if (after == kAfter) {
                packedSeen = true;
            } else {
                EXPECT_EQ(after, kBefore) << what;
                EXPECT_FALSE(packedSeen) << what << ": put back after an earlier signal had let it finish";
                originalWithinTheRun = originalWithinTheRun || n > 10;
            }
            ASSERT_LT(n, 400u);
        }
        EXPECT_TRUE(packedSeen) << strsignal(sig);
        EXPECT_TRUE(originalWithinTheRun) << strsignal(sig);
    }
}

TEST_F(Signal, WhereThePlayersCantBePutBackTheOperatorLearnsWhereTheyAre) {
    freshCase();
    EXPECT_EQ(runWithSigtermAndNoPutBack(), 128 + SIGTERM);
    EXPECT_EQ(fileBytes("RCTP0.$$$"), kOriginal);
    // Kept, so the next run can finish the undo.
    EXPECT_TRUE(present("DVPACK.JNL"));
}

// The recovery holds the signal until it is done, and the signal then ends
// the program instead of a run; one that comes later acts on the run.
TEST_F(Signal, ARecoveryIsNeverCutByOne) {
    for (std::uint64_t n = 1;; ++n) {
        freshCase();
        cutOffRun();
        const Snapshot left = snapshot();
        ASSERT_EQ(left.count("DVPACK.JNL"), 1u);
        const int end = runWithSigtermAt(n);
        const std::string what = "SIGTERM at call " + std::to_string(n);
        if (end == 0) break;
        EXPECT_EQ(end, 128 + SIGTERM) << what;
        const Snapshot after = snapshot();
        // Before the journal is read nothing changes; after, the recovery is never half-done.
        EXPECT_TRUE(after == left || after == kBefore || after == kAfter) << what;
        ASSERT_LT(n, 400u);
    }
}

}  // namespace
