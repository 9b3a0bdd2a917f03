// Many changes put on disk together: by one syncfs where the file system's
// own syncfs can be trusted, else by each file and then each directory; a
// failed syncfs is lost data from then on.

#include <sys/statfs.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "scratch.h"

namespace {

using dostest::DosTest;

TEST(SyncfsReleases, FromLinux58OnSyncfsReportsWriteErrors) {
    struct Case {
        const char* release;
        bool reports;
    };
    const Case cases[] = {
        {"5.8.0", true},   {"5.8", true},       {"5.10.0-28-amd64", true}, {"6.1.0", true}, {"10.0", true},
        {"5.7.19", false}, {"4.19.0-21", false}, {"2.6.32", false},         {"5", false},    {"", false},
        {"x.9", false},    {"5.x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::syncfsReportsErrors(c.release), c.reports) << c.release;
}

// The scratch directory's own file system decides; tmpfs and overlay never take syncfs.
TEST_F(DosTest, OnlyALocalDiskFileSystemIsSyncedWhole) {
    struct statfs fs {};
    ASSERT_EQ(::statfs(dir.path().c_str(), &fs), 0);
    const bool localDisk = fs.f_type == 0xEF53 || fs.f_type == 0x58465342 || fs.f_type == 0x9123683E;
    if (!localDisk) {
        EXPECT_EQ(dos::syncMethodFor(dir.path()), dos::SyncMethod::EachFile);
    }
    EXPECT_EQ(dos::syncMethodFor("/dev/shm"), dos::SyncMethod::EachFile);
    EXPECT_EQ(dos::syncMethodFor("/proc"), dos::SyncMethod::EachFile);
}

struct Counted {
    std::uint64_t syncs;
    std::uint64_t flushes;
};

Counted counted() { return {dos::faults().calls(dos::Kind::Sync), dos::faults().calls(dos::Kind::Flush)}; }

// Each way writes every file out; only the file system's syncs once for all.
TEST_F(DosTest, EachFileIsSyncedThenEachFolderOrTheWholeFileSystemOnce) {
    ASSERT_TRUE(dos::makeFolder(nullptr, dir / "HELD").ok());
    dos::Result<dos::Folder> held = dos::openFolder(nullptr, dir / "HELD");
    ASSERT_TRUE(held);
    for (const dos::SyncMethod method : {dos::SyncMethod::EachFile, dos::SyncMethod::FileSystem}) {
        dos::GroupSync group(dir.path(), method);
        EXPECT_EQ(group.method(), method);
        const Counted before = counted();
        for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
            const std::string path = dir / (std::string(name) + (method == dos::SyncMethod::EachFile ? "1" : "2"));
            dos::Result<dos::File> file = dos::openFile(path, dos::OpenMode::WriteBinary);
            ASSERT_TRUE(file);
            ASSERT_TRUE(file->write("mail").ok());
            ASSERT_TRUE(group.add(*file).ok());
            EXPECT_EQ(testsupport::fileBytes(path), "mail") << "written out before the close";
            ASSERT_TRUE(file->close().ok());
        }
        const dos::Folder* folders[] = {&*held};
        ASSERT_TRUE(group.commit(dir.path(), folders).ok());
        const Counted after = counted();
        const bool eachFile = method == dos::SyncMethod::EachFile;
        EXPECT_EQ(after.syncs - before.syncs, eachFile ? 3u + 2u : 1u);
        EXPECT_EQ(after.flushes - before.flushes, eachFile ? 0u : 3u);
    }
}

TEST_F(DosTest, ADirectoryThatCantBeOpenedIsSyncedFileByFile) {
    const dos::GroupSync group(dir / "MISSING", dos::SyncMethod::FileSystem);
    EXPECT_EQ(group.method(), dos::SyncMethod::EachFile);
}

// As a failed fsync loses the pages it could not write, so does a failed
// syncfs, for every file it stood for: no later one may say they are safe.
TEST_F(DosTest, AFailedSyncfsFailsEveryLaterCommitOfTheGroup) {
    dos::GroupSync group(dir.path(), dos::SyncMethod::FileSystem);
    dos::faults().failNth(dos::Kind::Sync, 1, dos::Repeat::Once, EIO);
    const dos::Status failed = group.commit(dir.path(), {});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().op, dos::Op::Sync);
    EXPECT_EQ(failed.error().err, EIO);
    for (int again = 0; again < 2; ++again) {
        const dos::Status later = group.commit(dir.path(), {});
        ASSERT_FALSE(later.ok()) << again;
        EXPECT_EQ(later.error().err, EIO) << again;
    }
    dos::GroupSync moved = std::move(group);
    EXPECT_FALSE(moved.commit(dir.path(), {}).ok()) << "a moved group keeps its failure";
    dos::GroupSync fresh(dir.path(), dos::SyncMethod::FileSystem);
    EXPECT_TRUE(fresh.commit(dir.path(), {}).ok());
}

}  // namespace
