// The directory lock and directory sync.

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/dos/dos.h"
#include "scratch.h"

namespace {

using dostest::DosTest;

class Directory : public DosTest {
protected:
    // PLAYER.DAT is there as a name that exists but is no directory.
    void SetUp() override {
        DosTest::SetUp();
        dostest::makeDir(dir / "Game");
        dostest::putFile(dir / "PLAYER.DAT", "");
    }
};

TEST_F(Directory, LockIsExclusiveUntilItsHolderGoes) {
    dos::Result<dos::DirectoryLock> first = dos::lockDirectory(dir / "GAME", false);
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(first->held());
    EXPECT_EQ(dostest::namesIn(dir / "Game"), std::vector<std::string>{}) << "no lock file appears";

    // The false asks not to wait, so a held lock is reported at once as EWOULDBLOCK. The other
    // spelling must lead to the same lock, even within one process.
    const dos::Result<dos::DirectoryLock> second = dos::lockDirectory(dir / "game", false);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().err, EWOULDBLOCK);
    EXPECT_EQ(second.error().op, dos::Op::Lock);

    dos::DirectoryLock moved = std::move(*first);
    EXPECT_FALSE(dos::lockDirectory(dir / "Game", false).ok()) << "moving the lock keeps it held";
    // Assigning an empty lock over the held one releases it, which the next line shows by taking
    // it again.
    moved = dos::DirectoryLock{};
    EXPECT_TRUE(dos::lockDirectory(dir / "Game", false).ok());
}

TEST_F(Directory, WaitingLockIsTakenOnceTheHolderLetsGo) {
    // Declared outside the block so that the lock outlives the Result it came from and can be
    // released at a chosen moment.
    std::optional<dos::DirectoryLock> holder;
    {
        dos::Result<dos::DirectoryLock> first = dos::lockDirectory(dir / "Game", false);
        ASSERT_TRUE(first.ok());
        holder.emplace(std::move(*first));
    }
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        const dos::Result<dos::DirectoryLock> lock = dos::lockDirectory(dir / "Game", true);
        EXPECT_TRUE(lock.ok());
        taken = true;
    });
    // Can't fail through timing: the flag is set only after the waiting call returns, and that
    // needs the holder gone.
    EXPECT_FALSE(taken) << "taken while still held";
    // Must come before the join, or the waiter would block on the lock and the join would never
    // return.
    holder.reset();
    waiter.join();
    EXPECT_TRUE(taken);
}

TEST_F(Directory, WhatCantBeLockedOrSynced) {
    struct Case {
        std::string path;
        int err;
    };
    // A missing last part, a file in place of a directory, a missing part in the middle, and a
    // drive letter. Locking and syncing must give the same errno for each.
    const Case cases[] = {
        {dir / "NODIR", ENOENT},
        {dir / "PLAYER.DAT", ENOTDIR},
        {dir / "NODIR\\GAME", ENOENT},
        {"C:\\GAME", ENOENT},
    };
    for (const Case& c : cases) {
        const dos::Result<dos::DirectoryLock> lock = dos::lockDirectory(c.path, false);
        ASSERT_FALSE(lock.ok()) << c.path;
        EXPECT_EQ(lock.error().err, c.err) << c.path;
        const dos::Status synced = dos::syncDirectory(c.path);
        ASSERT_FALSE(synced.ok()) << c.path;
        EXPECT_EQ(synced.error().err, c.err) << c.path;
        EXPECT_EQ(synced.error().op, dos::Op::Sync) << c.path;
    }
}

TEST_F(Directory, CurrentDirectoryIsTheEmptyName) {
    char previous[4096];
    // The current directory belongs to the whole process, so it is saved here and restored before
    // the results are checked; otherwise a failure could leave later tests in a scratch directory.
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir((dir / "Game").c_str()), 0);
    const dos::Status synced = dos::syncDirectory("");
    const dos::Result<dos::DirectoryLock> lock = dos::lockDirectory("", false);
    const dos::Result<dos::DirectoryLock> other = dos::lockDirectory(dir / "GAME", false);
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_TRUE(synced.ok());
    EXPECT_TRUE(lock.ok());
    EXPECT_FALSE(other.ok()) << "the same directory, already locked";
    // The lock from above is still held here: it keeps out other locks, not a sync.
    EXPECT_TRUE(dos::syncDirectory(dir / "game").ok());
}

}  // namespace
