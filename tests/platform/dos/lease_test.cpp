// Write leases held on an open stream or on a name: every kind of open by
// another process breaks one, under any name of the file, and waits; the
// run's own renames and links never do; a lease is refused while another
// descriptor of the file is open.

#include "platform/dos/lease.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/dos/file.h"
#include "scratch.h"

namespace {

using dostest::DosTest;

// Ignored by default, so a break in these tests ends nothing.
constexpr int kSignal = SIGURG;

// What an open in another process meets: 0 it went in, else its errno. It
// never waits: a lease makes a non-blocking open fail with EWOULDBLOCK, and
// still starts the break.
int openInChild(const std::string& path, int flags) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), flags | O_NONBLOCK);
        _exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Leases : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        dostest::putFile(dir / "PLAYER.DAT", "players");
        ASSERT_EQ(::link((dir / "PLAYER.DAT").c_str(), (dir / "RCTP0.$$$").c_str()), 0);
    }

    dos::File openPlayers() {
        dos::Result<dos::File> file = dos::openFile(dir / "PLAYER.DAT", dos::OpenMode::ReadBinary);
        EXPECT_TRUE(file);
        return std::move(*file);
    }
};

TEST_F(Leases, EveryOpenByAnotherProcessBreaksItUnderAnyName) {
    struct Case {
        const char* name;
        int flags;
    };
    const Case cases[] = {
        {"PLAYER.DAT", O_RDONLY},
        {"PLAYER.DAT", O_RDWR},
        {"PLAYER.DAT", O_WRONLY | O_APPEND},
        {"RCTP0.$$$", O_RDONLY},  // the second name of the same file
    };
    for (const Case& c : cases) {
        const dos::File file = openPlayers();
        dos::Result<dos::Lease> lease = dos::Lease::take(file, kSignal);
        ASSERT_TRUE(lease) << c.name;
        EXPECT_TRUE(lease->holds());
        EXPECT_EQ(openInChild(dir / c.name, c.flags), EWOULDBLOCK) << c.name << " " << c.flags;
        EXPECT_FALSE(lease->holds()) << c.name << " " << c.flags;
        lease->release();
        EXPECT_EQ(openInChild(dir / c.name, c.flags), 0) << c.name << ": let in once released";
    }
}

// The run names the file aside and puts the packed one over it while it
// holds the leases: none of that may break them.
TEST_F(Leases, RenamesAndLinksLeaveItHeld) {
    const dos::File file = openPlayers();
    dos::Result<dos::Lease> lease = dos::Lease::take(file, kSignal);
    ASSERT_TRUE(lease);
    ASSERT_EQ(::link((dir / "PLAYER.DAT").c_str(), (dir / "THIRD").c_str()), 0);
    dostest::putFile(dir / "PLAYER.PAK", "packed");
    ASSERT_EQ(::rename((dir / "PLAYER.PAK").c_str(), (dir / "PLAYER.DAT").c_str()), 0);
    ASSERT_EQ(::unlink((dir / "THIRD").c_str()), 0);
    EXPECT_TRUE(lease->holds());
    EXPECT_EQ(openInChild(dir / "PLAYER.DAT", O_RDONLY), 0) << "the new file is another, not leased";
    EXPECT_EQ(openInChild(dir / "RCTP0.$$$", O_RDONLY), EWOULDBLOCK) << "the original's last name";
}

TEST_F(Leases, AnotherDescriptorOfTheFileRefusesIt) {
    const dos::File file = openPlayers();
    const dos::File second = openPlayers();
    const dos::Result<dos::Lease> lease = dos::Lease::take(file, kSignal);
    ASSERT_FALSE(lease);
    EXPECT_EQ(lease.error().err, EAGAIN);
    EXPECT_FALSE(dos::leasesUnavailable(lease.error().err));
}

TEST_F(Leases, ByNameHoldsADescriptorOfItsOwnUntilReleased) {
    dos::Result<dos::Lease> lease = dos::Lease::takeByName(dir / "player.dat", kSignal);
    ASSERT_TRUE(lease);
    EXPECT_EQ(openInChild(dir / "PLAYER.DAT", O_RDONLY), EWOULDBLOCK);
    lease->release();
    EXPECT_FALSE(lease->taken());
    // Its descriptor was closed with it, or a new lease would be refused.
    EXPECT_TRUE(dos::Lease::takeByName(dir / "PLAYER.DAT", kSignal));
    const dos::Result<dos::Lease> missing = dos::Lease::takeByName(dir / "MARRAGE.DAT", kSignal);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().err, ENOENT);
}

TEST_F(Leases, ReleasedWhenDestroyed) {
    const dos::File file = openPlayers();
    {
        const dos::Result<dos::Lease> lease = dos::Lease::take(file, kSignal);
        ASSERT_TRUE(lease);
    }
    EXPECT_EQ(openInChild(dir / "PLAYER.DAT", O_RDONLY), 0);
}

TEST(LeaseErrors, OnlyTheRefusalsOfLeasesThemselvesMeanUnavailable) {
    EXPECT_TRUE(dos::leasesUnavailable(EINVAL));
    EXPECT_TRUE(dos::leasesUnavailable(EACCES));
    EXPECT_TRUE(dos::leasesUnavailable(EPERM));
    EXPECT_FALSE(dos::leasesUnavailable(EAGAIN));
    EXPECT_FALSE(dos::leasesUnavailable(EIO));
}

}  // namespace
