// A program's own folders: held by their descriptors, never through a link,
// and files moved into and out of them without replacing anything.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "scratch.h"

namespace {

using dostest::DosTest;
using Names = std::vector<std::string>;

// In the scratch directory, the current one, as the data directory is.
class Folder : public DosTest {
protected:
    // A null folder stands for the current directory, so after the chdir the tests can say "OLD"
    // where the disk checks say dir / "OLD".
    void SetUp() override {
        DosTest::SetUp();
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        oldDir_ = cwd;
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    }
    // The current directory belongs to the whole process, so it is put back before the base class
    // finishes, and later tests don't start inside this one's scratch directory.
    void TearDown() override {
        ASSERT_EQ(::chdir(oldDir_.c_str()), 0);
        DosTest::TearDown();
    }

private:
    std::string oldDir_;
};

TEST_F(Folder, OnlyARealDirectoryOpens) {
    dostest::makeDir(dir / "OLD");
    dostest::makeDir(dir / "ELSEWHERE");
    dostest::putFile(dir / "FILE", "x");
    ASSERT_EQ(::symlink("ELSEWHERE", (dir / "LINK").c_str()), 0);
    struct Case {
        const char* name;
        int err;
    };
    // An err of 0 means the folder must open. "old" finds OLD, as case doesn't count in the
    // current directory; LINK fails with ENOTDIR though a real directory lies behind it.
    const Case cases[] = {{"OLD", 0}, {"old", 0}, {"LINK", ENOTDIR}, {"FILE", ENOTDIR}, {"MISSING", ENOENT}};
    for (const Case& c : cases) {
        const dos::Result<dos::Folder> folder = dos::openFolder(nullptr, c.name);
        EXPECT_EQ(folder.ok(), c.err == 0) << c.name;
        if (!folder) {
            EXPECT_EQ(folder.error().err, c.err) << c.name;
        }
    }
    // Inside a folder a name is taken as spelt.
    dos::Result<dos::Folder> old = dos::openFolder(nullptr, "OLD");
    ASSERT_TRUE(old);
    ASSERT_TRUE(dos::makeFolder(&*old, "RUN").ok());
    EXPECT_TRUE(dos::openFolder(&*old, "RUN").ok());
    EXPECT_EQ(dos::openFolder(&*old, "run").error().err, ENOENT);
    // Made in the current directory, where names are compared without case, "old" collides with
    // OLD. Inside a folder, "run" just above was simply missing.
    EXPECT_EQ(dos::makeFolder(nullptr, "old").error().err, EEXIST);
    // The path is put together from the parent's path and the name, here relative to the current
    // directory.
    EXPECT_EQ(dos::openFolder(&*old, "RUN")->path(), "OLD/RUN");
}

TEST_F(Folder, MovesNeverReplaceAndNeverMoveAReadOnlyFile) {
    ASSERT_TRUE(dos::makeFolder(nullptr, "OLD").ok());
    dos::Result<dos::Folder> old = dos::openFolder(nullptr, "OLD");
    ASSERT_TRUE(old);
    dostest::putFile(dir / "MAIL1.DAT", "mine");
    dostest::putFile(dir / "OLD/MAIL1.DAT", "last night's");
    // Both files must survive this: a plain rename would silently replace the one in the folder.
    EXPECT_EQ(dos::moveIntoFolder("MAIL1.DAT", *old, "MAIL1.DAT").error().err, EEXIST);
    dostest::putFile(dir / "MAIL2.DAT", "read-only");
    // A rename needs write permission on the directories, not on the file, so the system alone
    // would let this file go. The EACCES has to come from a check of the file's own mode.
    ASSERT_EQ(::chmod((dir / "MAIL2.DAT").c_str(), 0444), 0);
    EXPECT_EQ(dos::moveIntoFolder("MAIL2.DAT", *old, "MAIL2.DAT").error().err, EACCES);
    // Whatever it is: a directory, a link, a FIFO.
    dostest::makeDir(dir / "MAIL3.DAT");
    // The move takes the link itself and never opens what it points to.
    ASSERT_EQ(::symlink("/etc/passwd", (dir / "MAIL4.DAT").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "MAIL5.DAT").c_str(), 0644), 0);
    for (const char* name : {"MAIL3.DAT", "MAIL4.DAT", "MAIL5.DAT"}) {
        EXPECT_TRUE(dos::moveIntoFolder(name, *old, name).ok()) << name;
    }
    EXPECT_EQ(dostest::namesIn(dir / "OLD"), (Names{"MAIL1.DAT", "MAIL3.DAT", "MAIL4.DAT", "MAIL5.DAT"}));
    // Back out only to a name no file has in any case.
    dostest::putFile(dir / "mail3.dat", "in the way");
    // The exact name MAIL3.DAT is free on disk, but mail3.dat differs from it only in case.
    // Letting the move through would make the pair ambiguous to every later lookup.
    EXPECT_EQ(dos::moveOutOfFolder(*old, "MAIL3.DAT", "MAIL3.DAT").error().err, EEXIST);
    EXPECT_TRUE(dos::moveOutOfFolder(*old, "MAIL4.DAT", "MAIL4.DAT").ok());
    EXPECT_EQ(dostest::namesIn(dir.path()), (Names{"MAIL1.DAT", "MAIL2.DAT", "MAIL4.DAT", "OLD", "mail3.dat"}));
    EXPECT_EQ(dostest::fileBytes(dir / "OLD/MAIL1.DAT"), "last night's");
    // MAIL1.DAT, MAIL3.DAT and MAIL5.DAT are still inside; removing a folder never empties it.
    EXPECT_EQ(dos::removeFolder(nullptr, "OLD").error().err, ENOTEMPTY);
}

// The descriptor is the folder: a link put where its name was leads nowhere.
TEST_F(Folder, AFolderSwappedForALinkAfterItOpenedIsNotFollowed) {
    ASSERT_TRUE(dos::makeFolder(nullptr, "OLD").ok());
    dos::Result<dos::Folder> old = dos::openFolder(nullptr, "OLD");
    ASSERT_TRUE(old);
    dostest::makeDir(dir / "ELSEWHERE");
    // A rename doesn't disturb an open descriptor: old still refers to the same directory, now
    // called MOVED, while the path "OLD" leads to ELSEWHERE from the next line on.
    ASSERT_EQ(::rename((dir / "OLD").c_str(), (dir / "MOVED").c_str()), 0);
    ASSERT_EQ(::symlink("ELSEWHERE", (dir / "OLD").c_str()), 0);
    dostest::putFile(dir / "MAIL1.DAT", "mine");
    ASSERT_TRUE(dos::moveIntoFolder("MAIL1.DAT", *old, "MAIL1.DAT").ok());
    EXPECT_EQ(dostest::namesIn(dir / "MOVED"), Names{"MAIL1.DAT"});
    EXPECT_EQ(dostest::namesIn(dir / "ELSEWHERE"), Names{});
    // Looking up and deleting go by the descriptor too. Through the path they would search
    // ELSEWHERE and find nothing.
    EXPECT_TRUE(dos::existsInFolder(*old, "MAIL1.DAT").value());
    EXPECT_TRUE(dos::deleteInFolder(*old, "MAIL1.DAT").ok());
    EXPECT_FALSE(dos::existsInFolder(*old, "MAIL1.DAT").value());
}

}  // namespace
