// Who else has a file open: child processes holding it read-only, read-write
// or only mapped; the test's own open, which never counts; the lease's
// answer read from its errno; a probe that can't take the lease.

#include "platform/dos/in_use.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "scratch.h"
#include "support/game_process.h"

namespace {

using dostest::DosTest;
using testsupport::GameProcess;
using testsupport::holdMapped;
using testsupport::holdOpen;
using testsupport::kGameCommand;

// Asks the in-use probe about scratch files while child processes hold them, and compares its
// verdict and list of holders with what the children really do. GameProcess runs a callback in a
// child, ready() confirms that the hold is in place before the probe looks, and close() ends it.
// Other tests check the mapping from errno to verdict, a probe running as another user, and the
// search for processes working in a directory.
constexpr unsigned kNobody = 65534;

class InUse : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        dostest::putFile(dir / "PLAYER.DAT", "players");
        dostest::putFile(dir / "MAIL1.DAT", "letters");
    }
};

// The mapped case has no open descriptor left, so a probe that looked only at descriptors would
// miss it. Asking again after the close shows that the verdict follows the present state and that
// nothing is remembered.
TEST_F(InUse, AChildHoldingTheFileInAnyWayIsNamed) {
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> hold;
    };
    const Case cases[] = {
        {"read-only", [](const std::string& p) { return holdOpen(p.c_str(), O_RDONLY); }},
        {"read-write", [](const std::string& p) { return holdOpen(p.c_str(), O_RDWR); }},
        {"mapped, its descriptor closed", [](const std::string& p) { return holdMapped(p.c_str()); }},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "PLAYER.DAT";
        GameProcess game([&] { return c.hold(path); });
        ASSERT_TRUE(game.ready()) << c.what;
        const dos::FileUse use = dos::whoHasOpen(path);
        EXPECT_EQ(use.use, dos::Use::InUse) << c.what;
        // The whole list is compared, so one extra holder, such as the test process itself, would
        // fail the case.
        EXPECT_EQ(use.holders, (std::vector<dos::Holder>{{game.pid(), kGameCommand}})) << c.what;
        game.close();
        EXPECT_EQ(dos::whoHasOpen(path).use, dos::Use::Free) << c.what << ": closed";
    }
}

// The answers come back one for each name and in the order asked, each carrying the name it was
// given. Names that can't be in use still get an entry, so indexes stay aligned.
TEST_F(InUse, OneLookTellsEachFileApart) {
    GameProcess game([&] { return holdOpen((dir / "MAIL1.DAT").c_str(), O_RDONLY); });
    ASSERT_TRUE(game.ready());
    const std::vector<std::string> names = {dir / "PLAYER.DAT", dir / "MAIL1.DAT", dir / "MISSING.DAT", dir.path()};
    const std::vector<dos::FileUse> uses = dos::whoHasOpen(names);
    ASSERT_EQ(uses.size(), names.size());
    EXPECT_EQ(uses[0].use, dos::Use::Free);
    EXPECT_EQ(uses[1].use, dos::Use::InUse);
    EXPECT_EQ(uses[1].name, names[1]);
    EXPECT_EQ(uses[2].use, dos::Use::Free) << "a missing file is open nowhere";
    EXPECT_EQ(uses[3].use, dos::Use::Free) << "only regular files are asked about";
}

TEST_F(InUse, NamesAreFoundWhateverTheirCase) {
    GameProcess game([&] { return holdOpen((dir / "PLAYER.DAT").c_str(), O_RDONLY); });
    ASSERT_TRUE(game.ready());
    EXPECT_EQ(dos::whoHasOpen(dir / "player.dat").use, dos::Use::InUse);
}

TEST_F(InUse, OurOwnOpenIsNotCounted) {
    const int fd = ::open((dir / "PLAYER.DAT").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Asked while the descriptor is still open, since after the close the answer would be Free
    // anyway.
    const dos::FileUse use = dos::whoHasOpen(dir / "PLAYER.DAT");
    ::close(fd);
    EXPECT_EQ(use.use, dos::Use::Free);
    EXPECT_TRUE(use.holders.empty());
}

// Only 0 means Free and only EAGAIN, which is EWOULDBLOCK on Linux, means InUse. Any other errno
// says nothing about holders, so it must give Unknown and never Free.
TEST(LeaseAnswer, TheErrnoDecides) {
    struct Case {
        int err;
        dos::Use use;
    };
    const Case cases[] = {
        {0, dos::Use::Free},          {EAGAIN, dos::Use::InUse},     {EWOULDBLOCK, dos::Use::InUse},
        {EACCES, dos::Use::Unknown},  {EINVAL, dos::Use::Unknown},   {EOPNOTSUPP, dos::Use::Unknown},
        {ENOLCK, dos::Use::Unknown},  {EBADF, dos::Use::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::leaseAnswer(c.err), c.use) << c.err;
}

// Not the file's owner and without CAP_LEASE, the probe can't take the lease:
// the answer is /proc's alone.
TEST_F(InUse, WithoutTheLeaseNobodySeenIsUnknown) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    // Lets the other user search the scratch directory and reach the file; otherwise the probe
    // could fail for a reason this test is not about.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string path = dir / "PLAYER.DAT";
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it. Both exits use _exit, so the child skips the destructors and exit handlers
        // it inherited from the test program.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
        ::_exit(static_cast<int>(dos::whoHasOpen(path).use));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so this has to hold before the verdict is
    // read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(dos::Use::Unknown));
}

TEST_F(InUse, OthersWorkingInTheDirectoryButNotThisProgram) {
    const std::string here = dir.path();
    // The exec replaces the test program with sleep, so this child counts as another program. A
    // successful execl doesn't return, so the callback comes back only when a step failed.
    GameProcess game([&] { return ::chdir(here.c_str()) == 0 && ::execl("/bin/sleep", "sleep", "60", nullptr) == 0; });
    // This child changes directory but stays a copy of the test program, so it must be left out of
    // the answer.
    GameProcess sameProgram([&] { return ::chdir(here.c_str()) == 0; });
    ASSERT_TRUE(sameProgram.ready());
    // The exec'd child says nothing: its constructor returned once the exec closed the pipe.
    const std::vector<dos::Holder> others = dos::othersWorkingIn(here);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].pid, game.pid());
    EXPECT_EQ(others[0].command, "sleep");
}

}  // namespace
