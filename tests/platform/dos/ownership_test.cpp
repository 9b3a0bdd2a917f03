// Owners, groups and modes carried over to new files: set on the
// descriptor, and the mode kept where the owner can't be.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/dos.h"
#include "scratch.h"

namespace {

using dos::Kind;
using dos::Ownership;
using dostest::DosTest;

// Owners no test machine gives its own files.
constexpr std::uint32_t kOther = 1234;
constexpr std::uint32_t kOtherGroup = 5678;
// Used as both user and group id by the child process that gives up root.
constexpr std::uint32_t kNobody = 65534;

// Looks at the name itself without following a link. If lstat fails the test is marked failed but
// goes on with a zeroed struct, whose owner reads as root.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A skip in SetUp keeps the test body from running, so every test here may count on being root and
// on the files it makes belonging to root.
class Owners : public DosTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users takes root";
        DosTest::SetUp();
    }

    // Hands over the open file, since takeOwnership works on that and not on a name. If opening
    // fails, the test is marked failed and gets an empty File.
    dos::File made(const std::string& name) {
        dos::Result<dos::File> file = dos::openFile(dir / name, dos::OpenMode::WriteBinary);
        EXPECT_TRUE(file.ok());
        return file ? std::move(*file) : dos::File{};
    }
};

TEST_F(Owners, ANewFileTakesOwnerGroupAndTheRwxBitsOnly) {
    struct Case {
        std::uint32_t mode;
        std::uint32_t kept;
    };
    // Set-user-id, set-group-id and sticky bits are dropped: 06755 becomes 0755 and 01777 becomes
    // 0777.
    const Case cases[] = {{0664, 0664}, {0640, 0640}, {0400, 0400}, {06755, 0755}, {01777, 0777}};
    for (const Case& c : cases) {
        dos::File file = made("NEW.DAT");
        const dos::Result<Ownership> now = file.takeOwnership({kOther, kOtherGroup, c.mode});
        ASSERT_TRUE(now.ok()) << std::oct << c.mode;
        EXPECT_EQ(now->owner, kOther);
        EXPECT_EQ(now->group, kOtherGroup);
        EXPECT_EQ(now->mode, c.kept);
        // What the call returned is checked against the disk as well; the mask 07777 includes the
        // special bits, so one left set would be seen.
        const struct stat st = statOf(dir / "NEW.DAT");
        EXPECT_EQ(st.st_uid, kOther);
        EXPECT_EQ(st.st_gid, kOtherGroup);
        EXPECT_EQ(st.st_mode & 07777, c.kept) << std::oct << c.mode;
        EXPECT_TRUE(file.close().ok());
        // Removed so that the next case opens a file that is new again, with root as its owner.
        ASSERT_EQ(std::remove((dir / "NEW.DAT").c_str()), 0);
    }
}

TEST_F(Owners, WithoutAModeTheFileKeepsTheOneItWasMadeWith) {
    dos::File file = made("NEW.DAT");
    const mode_t before = statOf(dir / "NEW.DAT").st_mode;
    // An empty mode means "leave it alone", which is also what directoryOwnership gives, so a
    // directory's answer can be passed on without touching the file's permissions.
    ASSERT_TRUE(file.takeOwnership({kOther, kOtherGroup, std::nullopt}).ok());
    EXPECT_EQ(statOf(dir / "NEW.DAT").st_mode, before);
    EXPECT_EQ(statOf(dir / "NEW.DAT").st_uid, kOther);
}

// A link put under the new file's name after it was opened (the game's user
// can write the directory) must not carry root's chown onto its target.
TEST_F(Owners, ALinkSwappedInUnderTheNameIsNotFollowed) {
    dostest::putFile(dir / "SHADOW", "root's");
    ASSERT_EQ(::chmod((dir / "SHADOW").c_str(), 0600), 0);
    dos::File file = made("NEW.DAT");
    // The open descriptor follows the file to its name AWAY, while NEW.DAT now leads to SHADOW. A
    // chown or chmod by name would land on SHADOW, changing owner 0 to 1234 and mode 0600 to 0666.
    ASSERT_EQ(::rename((dir / "NEW.DAT").c_str(), (dir / "AWAY").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "SHADOW").c_str(), (dir / "NEW.DAT").c_str()), 0);
    ASSERT_TRUE(file.takeOwnership({kOther, kOtherGroup, 0666}).ok());
    const struct stat shadow = statOf(dir / "SHADOW");
    EXPECT_EQ(shadow.st_uid, 0u);
    EXPECT_EQ(shadow.st_mode & 07777, 0600u);
    EXPECT_EQ(statOf(dir / "AWAY").st_uid, kOther) << "the file opened took it";
}

TEST_F(Owners, AnOpenFileAndAQueryTellTheSame) {
    dostest::putFile(dir / "OLD.DAT", "old");
    ASSERT_EQ(::chown((dir / "OLD.DAT").c_str(), kOther, kOtherGroup), 0);
    ASSERT_EQ(::chmod((dir / "OLD.DAT").c_str(), 0604), 0);
    dos::Result<dos::File> old = dos::openFile(dir / "old.dat", dos::OpenMode::ReadBinary);
    ASSERT_TRUE(old.ok());
    const dos::Result<Ownership> opened = old->ownership();
    ASSERT_TRUE(opened.ok());
    const dos::Result<dos::Entry> queried = dos::query(dir / "Old.Dat");
    ASSERT_TRUE(queried.ok());
    // Both ways of asking go through the same checks, so a field filled in by only one of them
    // fails.
    for (const Ownership& told : {*opened, queried->ownership}) {
        EXPECT_EQ(told.owner, kOther);
        EXPECT_EQ(told.group, kOtherGroup);
        EXPECT_EQ(told.mode, 0604u);
    }
}

TEST_F(Owners, ADirectoryTellsItsOwnerAndGroupButNoMode) {
    dostest::makeDir(dir / "Game");
    ASSERT_EQ(::chown((dir / "Game").c_str(), kOther, kOtherGroup), 0);
    const dos::Result<Ownership> game = dos::directoryOwnership(dir / "GAME");
    ASSERT_TRUE(game.ok());
    EXPECT_EQ(game->owner, kOther);
    EXPECT_EQ(game->group, kOtherGroup);
    EXPECT_EQ(game->mode, std::nullopt);
    const dos::Result<Ownership> missing = dos::directoryOwnership(dir / "NONE");
    // Unlike query(), which answers Missing with success, this has nothing to tell about an absent
    // directory and reports ENOENT.
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().err, ENOENT);
}

TEST_F(Owners, AFailureChangesNothingAndIsReported) {
    dos::File file = made("NEW.DAT");
    const struct stat before = statOf(dir / "NEW.DAT");
    // Makes the first ownership step fail, with the EIO whose text appears in the message below.
    dos::faults().failNth(Kind::Own, 1);
    const dos::Result<Ownership> failed = file.takeOwnership({kOther, kOtherGroup, 0600});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().op, dos::Op::Own);
    EXPECT_EQ(dos::describe(failed.error()), "set the owner and mode of " + (dir / "NEW.DAT") + ": Input/output error");
    // Owner and mode are both compared with their earlier values, so a change half made before the
    // failure would be noticed.
    EXPECT_EQ(statOf(dir / "NEW.DAT").st_uid, before.st_uid);
    EXPECT_EQ(statOf(dir / "NEW.DAT").st_mode, before.st_mode);
    EXPECT_TRUE(file.close().ok());
    // After close there is no descriptor to act on, so both calls answer EBADF.
    EXPECT_EQ(file.takeOwnership({kOther, kOtherGroup, 0600}).error().err, EBADF);
    EXPECT_EQ(file.ownership().error().err, EBADF);
}

// In a child that is an ordinary user: the owner stays its own, the mode is
// still taken, and the result says whose the file is.
TEST_F(Owners, AnOrdinaryUserKeepsTheModeAndTellsWhoseTheFileIs) {
    dostest::putFile(dir / "MINE.DAT", "");
    ASSERT_EQ(::chown((dir / "MINE.DAT").c_str(), kNobody, kNobody), 0);
    // The child needs to search the scratch directory to reach its file once it is no longer root.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups go first and the user last: once the user id has changed, the process may no
        // longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(10);
        }
        // The child reports by exit code, 10 to 13 for the step that went wrong, because a failed
        // expectation in its copy of the test would not reach the parent. _exit also skips the
        // destructors, so the child doesn't remove the scratch directory the parent still uses.
        dos::Result<dos::File> file = dos::openFile(dir / "MINE.DAT", dos::OpenMode::WriteBinary);
        if (!file) ::_exit(11);
        const dos::Result<Ownership> now = file->takeOwnership({kOther, kOtherGroup, 0640});
        if (!now) ::_exit(12);
        ::_exit(now->owner == kNobody && now->group == kNobody && now->mode == 0640u ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const struct stat st = statOf(dir / "MINE.DAT");
    EXPECT_EQ(st.st_uid, kNobody);
    // The request named another owner and group, which this user can't give; mode 0640 must have
    // been applied nonetheless.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
