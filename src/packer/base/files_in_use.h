#pragma once
// Files of the data directory that another process (the game) holds open:
// what DOS refused as a sharing violation. What the operator is told, and
// the refusal of the files a run changes first.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "packer/base/failures.h"
#include "platform/dos/dos.h"

// On standard error, once a run, when a lease could not tell whether a file is open.
inline constexpr const char* kLeasesUnavailable =
    "warning: file leases are not available here: a game that opens the files during the run is not detected";

// kLeasesUnavailable on standard error, the first time a run asks.
void warnLeasesUnavailable();

// "PLAYER.DAT is open in process 1234 (gamed)", every process named; "in
// another process" where only the lease told.
std::string openElsewhere(const dos::FileUse& use);

// Who has names open, asked again while one is and --wait's deadline has not
// come (once, without --wait); the first still open, or nullopt. Warns once a
// run where leases are not available.
std::optional<dos::FileUse> firstStillOpen(std::span<const std::string> names);

struct InUseRefusal {
    Failure failure;
    std::string why;  // without the program's name
};

// Looked at after the lock, before anything changes: PLAYER.DAT open is a
// player file that won't open, MARRAGE.DAT open a marriage that can't be read.
std::optional<InUseRefusal> gameFilesInUse();

// The warnings of processes other than the run's own that work in the data
// directory, as a game started there would.
std::vector<std::string> othersWorkingHere();
