/*
 * Chooses between one syncfs for a whole file system and an fsync per file, and carries a group of
 * changes to disk by that choice. syncMethodFor decides, a GroupSync is made before the first
 * write, add takes the files while they are still open, and commit ends the group. The open
 * descriptor is itself the record of the method: at -1, add and commit take the per-file path.
 */
#include "platform/dos/durability.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <utility>

#include "platform/dos/directory.h"
#include "platform/dos/faults.h"
#include "platform/dos/resolve.h"

namespace dos {

namespace {

using detail::errorOf;

std::string directoryPath(std::string_view dir) { return dir.empty() ? "." : std::string(dir); }

bool localDiskFileSystem(std::string_view dir) {
    struct statfs fs {};
    if (::statfs(directoryPath(dir).c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC: return true;
    default: return false;
    }
}

}  // namespace

// Compares numbers, not text: "5.10.0" gives 5 and 10 and passes, "4.19" fails on the major
// number, and "6" alone fails for want of a dot.
bool syncfsReportsErrors(std::string_view release) {
    int major = 0, minor = 0;
    const char* end = release.data() + release.size();
    const auto [afterMajor, majorProblem] = std::from_chars(release.data(), end, major);
    if (majorProblem != std::errc() || afterMajor == end || *afterMajor != '.') return false;
    const auto [afterMinor, minorProblem] = std::from_chars(afterMajor + 1, end, minor);
    if (minorProblem != std::errc()) return false;
    return major > 5 || (major == 5 && minor >= 8);
}

SyncMethod syncMethodFor(std::string_view dir) {
    struct utsname system {};
    // Doubt of any sort, here or in statfs, falls to syncing by file, which is slower but doesn't
    // rest on syncfs.
    if (::uname(&system) != 0 || !syncfsReportsErrors(system.release)) return SyncMethod::EachFile;
    return localDiskFileSystem(dir) ? SyncMethod::FileSystem : SyncMethod::EachFile;
}

GroupSync::GroupSync(std::string_view dir, SyncMethod method) {
    if (method == SyncMethod::FileSystem) fd_ = ::open(directoryPath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

GroupSync::GroupSync(GroupSync&& other) noexcept { *this = std::move(other); }

GroupSync& GroupSync::operator=(GroupSync&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        failed_ = std::exchange(other.failed_, 0);
    }
    return *this;
}

GroupSync::~GroupSync() {
    if (fd_ >= 0) ::close(fd_);
}

// The flush can't be left out: syncfs sees only what the kernel holds, not bytes still in the
// File's own buffer.
Status GroupSync::add(File& file) { return method() == SyncMethod::EachFile ? file.sync() : file.flush(); }

Status GroupSync::syncFileSystem(std::string_view dir) {
    if (const Injected fault = faults().enter(Kind::Sync)) {
        // Kept like a real failure, so an injected fault also fails the commits after it.
        failed_ = fault.err;
        return errorOf(Op::Sync, dir, fault.err);
    }
    // The kernel reports a write error once per descriptor, so a second syncfs could succeed
    // although data was lost.
    if (failed_ != 0) return errorOf(Op::Sync, dir, failed_);
    if (::syncfs(fd_) == 0) return {};
    failed_ = errno;
    return errorOf(Op::Sync, dir, failed_);
}

Status GroupSync::commit(std::string_view dir, std::span<const Folder* const> folders) {
    if (method() == SyncMethod::FileSystem) return syncFileSystem(dir);
    // The files' data was synced in add; only entries are left, and the first failure ends the
    // commit.
    for (const Folder* folder : folders) {
        if (const Status synced = syncFolder(*folder); !synced) return synced;
    }
    return syncDirectory(dir);
}

}  // namespace dos
