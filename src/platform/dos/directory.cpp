#include "platform/dos/directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "platform/dos/faults.h"
#include "platform/dos/index.h"
#include "platform/dos/resolve.h"

namespace dos {

namespace {

using detail::errorOf;

// The directory found case-insensitively, opened for its own operations.
Result<int> openDirectory(std::string_view dir, Op op) {
    int fd = -1;
    if (dir.empty()) {
        fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        const Result<detail::Resolved> found = detail::resolve(dir, op);
        if (!found) return found.error();
        if (found->found == Found::Missing) return errorOf(op, dir, ENOENT);
        if (found->found == Found::Ambiguous) return errorOf(op, dir, kAmbiguous);
        fd = ::open(found->path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) return errorOf(op, dir, errno);
    return fd;
}

Result<struct stat> statDirectory(std::string_view dir) {
    const Result<int> fd = openDirectory(dir, Op::Query);
    if (!fd) return fd.error();
    struct stat st {};
    const int err = ::fstat(*fd, &st) == 0 ? 0 : errno;
    ::close(*fd);
    if (err != 0) return errorOf(Op::Query, dir, err);
    return st;
}

}  // namespace

Status enterDirectory(const std::string& hostPath) {
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errorOf(Op::Open, hostPath, errno);
    Status result;
    if (::fchdir(fd) != 0) result = errorOf(Op::Open, hostPath, errno);
    ::close(fd);
    return result;
}

Result<std::string> currentDirectoryPath() {
    char path[PATH_MAX];
    if (::getcwd(path, sizeof path) == nullptr) return errorOf(Op::Query, ".", errno);
    return std::string(path);
}

Status syncDirectory(std::string_view dir) {
    if (const Injected fault = faults().enter(Kind::Sync)) return errorOf(Op::Sync, dir, fault.err);
    const Result<int> fd = openDirectory(dir, Op::Sync);
    if (!fd) return fd.error();
    // DOS wrote directory sectors as it changed them; Linux needs an fsync
    // of the directory before a new or renamed entry is sure to survive a crash.
    Status result;
    if (::fsync(*fd) != 0) result = errorOf(Op::Sync, dir, errno);
    if (::close(*fd) != 0 && result) result = errorOf(Op::Sync, dir, errno);
    return result;
}

Result<DirectoryId> identifyDirectory(std::string_view dir) {
    if (const Injected fault = faults().enter(Kind::Query)) return errorOf(Op::Query, dir, fault.err);
    const Result<struct stat> st = statDirectory(dir);
    if (!st) return st.error();
    return DirectoryId{st->st_dev, st->st_ino};
}

Result<Ownership> directoryOwnership(std::string_view dir) {
    if (const Injected fault = faults().enter(Kind::Own)) return errorOf(Op::Query, dir, fault.err);
    const Result<struct stat> st = statDirectory(dir);
    if (!st) return st.error();
    return Ownership{st->st_uid, st->st_gid, std::nullopt};
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DirectoryLock::~DirectoryLock() { release(); }

// Closing the descriptor lets the lock go; the run's index of the directory goes with it.
void DirectoryLock::release() {
    if (!held()) return;
    detail::directoryIndex().unbind(fd_);
    ::close(std::exchange(fd_, -1));
}

Result<DirectoryLock> lockDirectory(std::string_view dir, bool wait) {
    if (const Injected fault = faults().enter(Kind::Lock)) return errorOf(Op::Lock, dir, fault.err);
    const Result<int> fd = openDirectory(dir, Op::Lock);
    if (!fd) return fd.error();
    // DOS has no such lock (SHARE locks byte ranges of open files); flock is
    // advisory and binds only programs that take it too, as every run does.
    if (::flock(*fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        const int err = errno;
        ::close(*fd);
        return errorOf(Op::Lock, dir, err);
    }
    // The run owns the directory now: its index is read once and trusted.
    detail::directoryIndex().bind(*fd);
    return DirectoryLock(*fd);
}

}  // namespace dos
