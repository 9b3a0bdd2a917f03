// Before the run: the data directory locked for one run at a time, a run
// that finds it locked waiting for the other, and the leftovers looked for
// once the lock is taken.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "captured_stderr.h"
#include "console/page_view.h"
#include "console/screen.h"
#include "game_dir.h"
#include "packer/startup.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::CapturedStderr;
using packertest::PackerTest;
using packertest::takenDiagnostics;

constexpr const char* kWaiting = "dvpack: waiting for another dvpack run in this directory to finish\n";
const std::string kOriginal = records("LDLDL");
const std::string kPacked = liveRecord(0) + liveRecord(2) + liveRecord(4);

// The lock as another run would hold it.
std::optional<dos::DirectoryLock> otherRunsLock() {
    dos::Result<dos::DirectoryLock> lock = dos::lockDirectory("", false);
    if (!lock) return std::nullopt;
    return std::move(*lock);
}

class Startup : public PackerTest {};

TEST_F(Startup, TheLockIsHeldForTheWholeRun) {
    putFile("PLAYER.DAT", kOriginal);
    std::optional<int> secondAttempt;
    // The second open is that of the temporary file, half-way through.
    faults().onNth(Kind::Open, 2, [&] {
        const dos::Result<dos::DirectoryLock> second = dos::lockDirectory("", false);
        secondAttempt = second ? 0 : second.error().err;
    });
    const CapturedStderr captured;
    EXPECT_EQ(packDataDirectory(), 1);
    EXPECT_EQ(secondAttempt, EWOULDBLOCK);
    EXPECT_TRUE(otherRunsLock()) << "let go after the run";
    EXPECT_EQ(captured.text(), "");
    EXPECT_EQ(snapshot(), (Snapshot{{"PLAYER.DAT", kPacked}}));
}

// The other run is still packing when this one starts; its temporary file
// is gone by the time it lets the lock go.
TEST_F(Startup, ARunThatFindsTheDirectoryLockedWaitsThenRunsOnThePackedFile) {
    putFile("RCTP0.$$$", kOriginal);
    std::optional<dos::DirectoryLock> other = otherRunsLock();
    ASSERT_TRUE(other);
    faults().reset();
    // The first attempt doesn't wait; the second one does.
    faults().onNth(Kind::Lock, 2, [&] {
        ASSERT_EQ(::unlink("RCTP0.$$$"), 0);
        putFile("PLAYER.DAT", kPacked);
        other.reset();
    });
    const CapturedStderr captured;
    EXPECT_EQ(packDataDirectory(), 1);
    EXPECT_EQ(faults().calls(Kind::Lock), 2u);
    EXPECT_EQ(captured.text(), kWaiting) << "no warning of the other run's live file";
    EXPECT_EQ(snapshot(), (Snapshot{{"PLAYER.DAT", kPacked}}));
}

TEST_F(Startup, ADirectoryThatCantBeLockedIsFailureOneWithItsReason) {
    struct Case {
        const char* what;
        int firstErr;
        int waitErr;  // 0: not waited
        std::string told;
        std::string diagnostic;
    };
    const std::string warning =
        "dvpack: warning: RCTP0.$$$ may hold player data from an interrupted run; it is left as it is\n";
    const Case cases[] = {
        {"no locks here", ENOLCK, 0, warning, "dvpack: lock .: No locks available\n"},
        {"no permission", EACCES, 0, warning, "dvpack: lock .: Permission denied\n"},
        {"the wait cut short", EWOULDBLOCK, EINTR, kWaiting + warning,
         "dvpack: lock .: Interrupted system call\n"},
    };
    const std::string line = "\xFE ERROR #0010: Unable to open Player Data File (PLAYER.DAT) for reading...";
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        putFile("PLAYER.DAT", kOriginal);
        putFile("RCTP0.$$$", kOriginal);
        g_screen.gotoXY(1, 5);
        faults().failNth(Kind::Lock, 1, dos::Repeat::Once, c.firstErr);
        if (c.waitErr != 0) faults().failNth(Kind::Lock, 2, dos::Repeat::Once, c.waitErr);
        const Snapshot before = snapshot();
        std::string told;
        {
            const CapturedStderr captured;
            EXPECT_EQ(packDataDirectory(), 10) << c.what;
            told = captured.text();
        }
        faults().reset();
        EXPECT_EQ(told, c.told) << c.what;
        EXPECT_EQ(takenDiagnostics(), c.diagnostic) << c.what;
        EXPECT_EQ(page_view::textAt(1, 6, static_cast<int>(line.size())), line) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
    }
}

TEST_F(Startup, LeftoversAreWarnedOfAlsoWhenThePlayerFileIsMissing) {
    putFile("RCTP0.$$$", kOriginal);
    const CapturedStderr captured;
    EXPECT_EQ(packDataDirectory(), 10);
    EXPECT_EQ(captured.text(),
              "dvpack: warning: RCTP0.$$$ may hold player data from an interrupted run; it is left as it is\n");
    EXPECT_EQ(takenDiagnostics(), "dvpack: open PLAYER.DAT: No such file or directory\n");
    EXPECT_EQ(snapshot(), (Snapshot{{"RCTP0.$$$", kOriginal}}));
}

}  // namespace
