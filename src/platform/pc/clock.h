#pragma once
// Where the emulated PC's time comes from: the host's monotonic clock, or a
// virtual clock that moves only while the program waits.

#include <cstdint>
#include <memory>

namespace pc {

using Nanos = std::int64_t;

enum class ClockKind { Real, Virtual };

class Clock {
public:
    virtual ~Clock() = default;
    // Time since the machine started.
    virtual Nanos now() = 0;
    // Returns once now() >= until.
    virtual void sleepUntil(Nanos until) = 0;
    // The local time of day when the machine started, as time since midnight.
    virtual Nanos timeOfDayAtStart() const = 0;
};

std::unique_ptr<Clock> makeClock(ClockKind kind);

// DVPACK_CLOCK: "virtual" or "real" (the default).
ClockKind clockKindFromEnvironment();

// Whether DVPACK_CLOCK is set, to a known value or not.
bool clockChosenByEnvironment();

}  // namespace pc
