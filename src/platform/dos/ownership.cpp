#include "platform/dos/ownership.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/faults.h"
#include "platform/dos/file.h"
#include "platform/dos/resolve.h"

namespace dos {

namespace {

// Only the rwx bits: a set-user-ID bit has no place on a data file.
constexpr mode_t kPermissionBits = 0777;

// Refused for want of the right (EPERM), or for an owner this user
// namespace has no name for (EINVAL): the file stays the process's own.
bool ownerRefused(int err) { return err == EPERM || err == EINVAL; }

}  // namespace

Ownership detail::ownershipOf(const struct stat& st) {
    return Ownership{st.st_uid, st.st_gid, static_cast<std::uint32_t>(st.st_mode & kPermissionBits)};
}

Result<Ownership> File::ownership() const {
    if (const Injected fault = faults().enter(Kind::Own)) return error(Op::Query, fault.err);
    if (!isOpen()) return error(Op::Query, EBADF);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return error(Op::Query, errno);
    return detail::ownershipOf(st);
}

Result<Ownership> File::takeOwnership(const Ownership& from) {
    if (const Injected fault = faults().enter(Kind::Own)) return error(Op::Own, fault.err);
    if (!isOpen()) return error(Op::Own, EBADF);
    if (::fchown(fd_, from.owner, from.group) != 0) {
        if (!ownerRefused(errno)) return error(Op::Own, errno);
        // A member of the group may still give the file that group.
        if (::fchown(fd_, static_cast<uid_t>(-1), from.group) != 0 && !ownerRefused(errno)) {
            return error(Op::Own, errno);
        }
    }
    // After the owner: a change of owner may clear mode bits.
    if (from.mode && ::fchmod(fd_, static_cast<mode_t>(*from.mode & kPermissionBits)) != 0) {
        return error(Op::Own, errno);
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return error(Op::Own, errno);
    return detail::ownershipOf(st);
}

}  // namespace dos
