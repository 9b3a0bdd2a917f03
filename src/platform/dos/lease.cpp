/*
 * Takes a kernel write lease either on a descriptor borrowed from an open file or on one opened
 * here by name. Both paths go through one helper, and the result remembers whether the descriptor
 * is its own. That flag decides at release, which destruction and move assignment also run,
 * whether the descriptor is closed.
 */
#include "platform/dos/lease.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/dos/resolve.h"

namespace dos {

namespace {

using detail::errorOf;

int leaseOn(int fd, int signal) {
    // The signal is chosen first, so a break that comes right after the lease is granted is
    // already told with it.
    if (::fcntl(fd, F_SETSIG, signal) != 0) return errno;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) return errno;
    return 0;
}

}  // namespace

Lease::Lease(Lease&& other) noexcept { *this = std::move(other); }

Lease& Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        // Whatever this object held is let go before its descriptor number is overwritten.
        release();
        fd_ = std::exchange(other.fd_, -1);
        ownDescriptor_ = std::exchange(other.ownDescriptor_, false);
    }
    return *this;
}

Lease::~Lease() { release(); }

Result<Lease> Lease::take(const File& file, int signal) {
    if (const int err = leaseOn(file.fd_, signal)) return errorOf(Op::Lock, file.name(), err);
    return Lease(file.fd_, false);
}

Result<Lease> Lease::takeByName(std::string_view path, int signal) {
    const Result<detail::Resolved> found = detail::resolve(path, Op::Lock);
    if (!found) return found.error();
    if (found->found != Found::Exists) return errorOf(Op::Lock, path, ENOENT);
    if (!S_ISREG(found->st.st_mode)) return errorOf(Op::Lock, path, kNotAFile);
    // O_NONBLOCK keeps this open from waiting on another process's lease, and O_NOFOLLOW refuses a
    // link put there since the lookup.
    const int fd = ::open(found->path().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errorOf(Op::Lock, path, errno);
    if (const int err = leaseOn(fd, signal)) {
        ::close(fd);
        return errorOf(Op::Lock, path, err);
    }
    return Lease(fd, true);
}

// While a break is pending the kernel reports the type the lease must become, so this turns false
// before release is called.
bool Lease::holds() const { return fd_ >= 0 && ::fcntl(fd_, F_GETLEASE) == F_WRLCK; }

void Lease::release() noexcept {
    if (fd_ < 0) return;
    (void)::fcntl(fd_, F_SETLEASE, F_UNLCK);
    if (ownDescriptor_) ::close(fd_);
    // Makes a second release, or the destructor after one, do nothing.
    fd_ = -1;
    ownDescriptor_ = false;
}

bool leasesUnavailable(int err) { return err == EINVAL || err == EACCES || err == EPERM || err == ENOSYS; }

}  // namespace dos
