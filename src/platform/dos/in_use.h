#pragma once
// Whether other processes have files open: what a sharing violation told a
// DOS program, asked of Linux. What /proc shows (the descriptors and mapped
// files of the processes this account can see), and a write lease tried and
// let go at once, which sees every open, whoever's.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct Holder {
    int pid = 0;
    std::string command;  // from /proc/PID/comm

    bool operator==(const Holder&) const = default;
};

// Unknown: no process seen, and no lease could be taken to tell (not the
// file's owner without CAP_LEASE, a network file system, leases off).
enum class Use { Free, InUse, Unknown };

struct FileUse {
    std::string name;  // as asked
    Use use = Use::Free;
    // The other processes seen holding it; may be empty for InUse, when only the lease told.
    std::vector<Holder> holders;
};

// One pass over /proc for all the names, then a lease probe of each regular
// file no other process was seen holding. This process's own opens don't
// count: a file it holds itself is answered from /proc alone. A name that is
// missing, or no regular file, is Free. Not counted by the fault injector.
std::vector<FileUse> whoHasOpen(std::span<const std::string> names);
FileUse whoHasOpen(std::string_view name);

// What the lease's errno tells: 0 Free, EAGAIN (another open) InUse, any
// other (leases not to be had here) Unknown.
Use leaseAnswer(int err);

// The processes but this one, its ancestors and others of its own program,
// whose current directory is dir ("" the current one): a game started there.
std::vector<Holder> othersWorkingIn(std::string_view dir);

}  // namespace dos
