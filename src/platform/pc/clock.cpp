/*
 * Supplies the emulated PC's time in nanoseconds, counted from the moment a clock is made. The
 * real clock pairs a monotonic start instant with the local time of day read once beside it, so a
 * later change of the host's date doesn't disturb a run. The virtual one is a counter that only a
 * sleep moves. The environment picks between them, and an unknown value falls back to the real
 * clock.
 */
#include "platform/pc/clock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace pc {
namespace {

constexpr Nanos kNanosPerSecond = 1'000'000'000;

Nanos monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * kNanosPerSecond + ts.tv_nsec;
}

Nanos localTimeOfDay() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // Seconds since local midnight: 01:02:03 gives 3600 + 120 + 3 = 3723.
    const Nanos seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return seconds * kNanosPerSecond + ts.tv_nsec;
}

class RealClock final : public Clock {
public:
    RealClock() : start_(monotonicNow()), timeOfDay_(localTimeOfDay()) {}

    Nanos now() override { return monotonicNow() - start_; }

    void sleepUntil(Nanos until) override {
        const Nanos target = start_ + until;
        const timespec ts{static_cast<time_t>(target / kNanosPerSecond),
                          static_cast<long>(target % kNanosPerSecond)};
        // The deadline is absolute, so going back to sleep after a signal doesn't lengthen the
        // wait, and one already past returns at once.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }

    Nanos timeOfDayAtStart() const override { return timeOfDay_; }

private:
    Nanos start_;
    Nanos timeOfDay_;
};

// Starts at midnight; time passes only through sleepUntil, so every wait ends
// at once and a run is the same every time.
class VirtualClock final : public Clock {
public:
    Nanos now() override { return now_; }
    void sleepUntil(Nanos until) override {
        // A time already past leaves the counter alone, so now() never runs backwards.
        if (until > now_) now_ = until;
    }
    Nanos timeOfDayAtStart() const override { return 0; }

private:
    Nanos now_ = 0;
};

}  // namespace

std::unique_ptr<Clock> makeClock(ClockKind kind) {
    if (kind == ClockKind::Virtual) return std::make_unique<VirtualClock>();
    return std::make_unique<RealClock>();
}

bool clockChosenByEnvironment() { return std::getenv("DVPACK_CLOCK") != nullptr; }

ClockKind clockKindFromEnvironment() {
    const char* value = std::getenv("DVPACK_CLOCK");
    if (value == nullptr || std::strcmp(value, "real") == 0) return ClockKind::Real;
    if (std::strcmp(value, "virtual") == 0) return ClockKind::Virtual;
    std::fprintf(stderr, "%s: DVPACK_CLOCK=%s is neither \"real\" nor \"virtual\"; using the real clock\n",
                 program_invocation_short_name, value);
    return ClockKind::Real;
}

}  // namespace pc
