#pragma once
// Write leases held through a run: while one holds, another process that
// opens the file, under any name, waits in its open until the lease is let
// go (or the kernel's lease-break-time passes), and this process is sent a
// signal that names the descriptor.

#include <string_view>

#include "platform/dos/file.h"
#include "platform/dos/result.h"

namespace dos {

class Lease {
public:
    Lease() = default;
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();

    // On the stream's descriptor, which must stay open while the lease is
    // held; no other descriptor of the file may be open then, this
    // process's own included (EAGAIN). The break is told with signal.
    static Result<Lease> take(const File& file, int signal);
    // On a read-only descriptor of its own, for a file the run doesn't
    // read: a name that is missing fails with ENOENT, one that is no regular
    // file with kNotAFile. Not counted by the fault injector.
    static Result<Lease> takeByName(std::string_view path, int signal);

    bool taken() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // Still a write lease: false once another open broke it (or downgraded
    // it), and once the kernel took it away.
    bool holds() const;
    // Lets the waiting opener in; a descriptor of its own is closed.
    void release() noexcept;

private:
    Lease(int fd, bool ownDescriptor) : fd_(fd), ownDescriptor_(ownDescriptor) {}

    int fd_ = -1;
    bool ownDescriptor_ = false;
};

// What a lease's errno tells: EINVAL (a network file system, leases off),
// EACCES and EPERM (another's file, without CAP_LEASE) mean leases are not to
// be had here; EAGAIN that another process has the file open.
bool leasesUnavailable(int err);

}  // namespace dos
