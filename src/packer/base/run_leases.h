#pragma once
// The write leases a run holds on the files it changes, from before the
// records are read until its file steps are done: a game that opens one
// meanwhile waits in its open, and the run learns of it at its next safe
// point. Where leases are not to be had the run goes on, told once.

#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

class RunLeases {
public:
    // The break signal is caught from here on.
    RunLeases();

    // The file as another process has it open now, by the name given; a
    // file that can't be leased here is warned of once and passes.
    std::optional<std::string> hold(const dos::File& file, const std::string& name);
    // The same for a file the run doesn't read; a missing one, or no
    // regular file, has nothing to hold.
    std::optional<std::string> holdByName(const std::string& name);

    // The name of a file whose lease broke, or was taken away while the run
    // was stopped; nullopt while every lease holds.
    std::optional<std::string> broken() const;
    // Whether the lease held under this name broke.
    bool brokenOn(const std::string& name) const;

    // The one lease of that name, for the run to open the file itself.
    void release(const std::string& name) noexcept;
    // The waiting openers go in; safe to call more than once.
    void releaseAll() noexcept;

private:
    std::optional<std::string> taken(dos::Result<dos::Lease> lease, const std::string& name);

    struct Held {
        dos::Lease lease;
        std::string name;
    };
    std::vector<Held> held_;
};

// "PLAYER.DAT was opened by another process during the run"
std::string openedDuringRun(const std::string& name);
