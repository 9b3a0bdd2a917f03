#include "packer/base/run_leases.h"

#include <cerrno>
#include <utility>

#include "packer/base/diagnostics.h"
#include "packer/base/files_in_use.h"
#include "platform/process/signals.h"

RunLeases::RunLeases() { process::installLeaseBreaks(); }

std::optional<std::string> RunLeases::hold(const dos::File& file, const std::string& name) {
    return taken(dos::Lease::take(file, process::leaseBreakSignal()), name);
}

std::optional<std::string> RunLeases::holdByName(const std::string& name) {
    dos::Result<dos::Lease> lease = dos::Lease::takeByName(name, process::leaseBreakSignal());
    // What the game can't open as a file, it doesn't write either.
    if (!lease && (lease.error().err == ENOENT || lease.error().err == dos::kNotAFile)) return std::nullopt;
    return taken(std::move(lease), name);
}

// A lease refused for another open means the game got in since the files
// were looked at; any other refusal that the file goes unwatched, as where
// leases don't work.
std::optional<std::string> RunLeases::taken(dos::Result<dos::Lease> lease, const std::string& name) {
    if (lease) {
        held_.push_back(Held{std::move(*lease), name});
        return std::nullopt;
    }
    const int err = lease.error().err;
    if (err == EAGAIN || err == EWOULDBLOCK) return name;
    if (!dos::leasesUnavailable(err)) diagnose(lease.error());
    warnLeasesUnavailable();
    return std::nullopt;
}

std::optional<std::string> RunLeases::broken() const {
    for (const Held& held : held_) {
        if (!held.lease.taken()) continue;
        if (process::leaseBrokenOn(held.lease.descriptor()) || !held.lease.holds()) return held.name;
    }
    return std::nullopt;
}

bool RunLeases::brokenOn(const std::string& name) const {
    for (const Held& held : held_) {
        if (held.name == name && held.lease.taken()) {
            return process::leaseBrokenOn(held.lease.descriptor()) || !held.lease.holds();
        }
    }
    return false;
}

void RunLeases::release(const std::string& name) noexcept {
    for (Held& held : held_) {
        if (held.name == name) held.lease.release();
    }
}

void RunLeases::releaseAll() noexcept {
    for (Held& held : held_) held.lease.release();
    held_.clear();
}

std::string openedDuringRun(const std::string& name) { return name + " was opened by another process during the run"; }
