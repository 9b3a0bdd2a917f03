#pragma once
// --wait: how long a run waits for another run's lock and for files another
// process holds open, one deadline for both, counted from the program's start
// on the real monotonic clock whatever clock paces the display.

#include <cstdint>
#include <optional>

// Seconds from now; nullopt (no --wait): the lock is waited for without end
// and files in use refuse at once.
void setWaitLimit(std::optional<std::int64_t> seconds);

std::optional<std::int64_t> waitLimit();

// Sleeps one poll's time, never past the deadline; false at once where the
// deadline has come or no wait was asked for.
bool pauseBeforeRetry();
