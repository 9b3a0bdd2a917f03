#pragma once
// Operations on a directory itself: putting its entries on disk, and the
// lock that keeps two runs out of one data directory. "" is the current
// directory.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/ownership.h"
#include "platform/dos/result.h"

namespace dos {

// Makes the directory the current one, opened once and entered through that
// descriptor: a host path, taken as it is (no DOS separators or case).
Status enterDirectory(const std::string& hostPath);

// The current directory's absolute host path, for telling an operator.
Result<std::string> currentDirectoryPath();

// Puts the directory's entries (files made, renamed or deleted in it) on disk.
Status syncDirectory(std::string_view dir);

// Which directory a path names, so a copy is told from the one it was copied from.
struct DirectoryId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const DirectoryId&) const = default;
};

// Counted and failed as a query.
Result<DirectoryId> identifyDirectory(std::string_view dir);

// The directory's owner and group, without a mode: what a file made in it
// that replaces no other takes.
Result<Ownership> directoryOwnership(std::string_view dir);

// An exclusive lock on a directory, held while the object lives.
class DirectoryLock {
public:
    DirectoryLock() = default;
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&& other) noexcept;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    ~DirectoryLock();

    bool held() const { return fd_ >= 0; }

private:
    friend Result<DirectoryLock> lockDirectory(std::string_view dir, bool wait);
    explicit DirectoryLock(int fd) : fd_(fd) {}
    void release();

    int fd_ = -1;
};

// Takes the lock on the directory itself (no file appears). Without wait, a
// lock held elsewhere fails with EWOULDBLOCK; with it, the call waits, and a
// signal whose handler doesn't restart calls ends the wait with EINTR.
// A lock on the current directory binds this layer's index of it to the
// lock's descriptor while it is held: the holder keeps its current directory.
Result<DirectoryLock> lockDirectory(std::string_view dir, bool wait);

}  // namespace dos
