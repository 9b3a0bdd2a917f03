#include "platform/pc/timing.h"

#include "platform/pc/hardware.h"
#include "platform/pc/pc.h"

namespace pc {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Exact tick arithmetic in 64 bits, split at whole seconds (or whole PIT
// periods) so no product overflows: the delay loops read the count many
// times a tick, and a 128-bit division costs more than the rest of a read.
// Both take times and ticks of 0 or more, as every caller has.
std::int64_t ticksAt(Nanos timeOfDay) {
    const std::int64_t seconds = timeOfDay / kNanosPerSecond;
    const std::int64_t rest = timeOfDay % kNanosPerSecond;
    return (seconds * kPitHz + rest * kPitHz / kNanosPerSecond) / kPitDivisor;
}

// The first nanosecond of tick k.
Nanos tickStart(std::int64_t k) {
    const std::int64_t periods = k * kPitDivisor;
    const std::int64_t seconds = periods / kPitHz;
    const std::int64_t rest = periods % kPitHz;
    return seconds * kNanosPerSecond + (rest * kNanosPerSecond + kPitHz - 1) / kPitHz;
}

std::int64_t frameOf(Nanos at) { return at / kFrameNanos; }
Nanos phaseOf(Nanos at) { return at % kFrameNanos; }

// The latest frame whose retrace has begun by `at` (-1 before the first).
std::int64_t lastRetraceStarted(Nanos at) {
    return phaseOf(at) >= kRetraceStartNanos ? frameOf(at) : frameOf(at) - 1;
}

bool inRetrace(Nanos at) {
    const Nanos phase = phaseOf(at);
    return phase >= kRetraceStartNanos && phase < kRetraceEndNanos;
}

}  // namespace

bool Timing::Poll::shouldWait(std::uint32_t v) {
    if (repeats >= 0 && v == value) {
        ++repeats;
    } else {
        value = v;
        repeats = 0;
    }
    return repeats >= 2;
}

Timing::Timing(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)), timeOfDay_(clock_->timeOfDayAtStart()) {}

std::int64_t Timing::totalTicks(Nanos at) const { return ticksAt(timeOfDay_ + at); }

std::uint32_t Timing::tickCount(Nanos at) const {
    return static_cast<std::uint32_t>(totalTicks(at) % kTicksPerDay);
}

Nanos Timing::nextTickBoundary(Nanos at) const {
    return tickStart(totalTicks(at) + 1) - timeOfDay_;
}

std::uint16_t Timing::tickLowWord() {
    std::uint32_t count = tickCount(clock_->now());
    if (tickPoll_.shouldWait(count & 0xFFFF)) {
        clock_->sleepUntil(nextTickBoundary(clock_->now()));
        count = tickCount(clock_->now());
        tickPoll_ = Poll{count & 0xFFFF, 0};
    }
    return static_cast<std::uint16_t>(count);
}

// Its next change is up to an hour away: never worth a wait.
std::uint16_t Timing::tickHighWord() { return static_cast<std::uint16_t>(tickCount(clock_->now()) >> 16); }

// The retrace lasts 64 us, shorter than a host sleep's jitter: latch its start,
// so a read after a frame's retrace began reports it once even when the host
// slept through all of it.
bool Timing::readRetrace() {
    const Nanos now = clock_->now();
    const std::int64_t started = lastRetraceStarted(now);
    if (started > reportedRetrace_) {
        reportedRetrace_ = started;
        return true;
    }
    return inRetrace(now);
}

std::uint8_t Timing::inputStatus() {
    bool retrace = readRetrace();
    if (retracePoll_.shouldWait(retrace)) {
        const Nanos now = clock_->now();
        const Nanos edge = retrace ? reportedRetrace_ * kFrameNanos + kRetraceEndNanos
                                   : (reportedRetrace_ + 1) * kFrameNanos + kRetraceStartNanos;
        clock_->sleepUntil(edge > now ? edge : now);
        retrace = readRetrace();
        retracePoll_ = Poll{retrace, 0};
    }
    return retrace ? kRetraceBit : 0;
}

void Timing::noteActivity() {
    tickPoll_ = Poll{};
    retracePoll_ = Poll{};
}

std::uint32_t Timing::elapsedTicks() {
    return static_cast<std::uint32_t>(totalTicks(clock_->now()) - totalTicks(0));
}

std::int64_t Timing::elapsedFrames() { return frameOf(clock_->now()); }

std::int64_t Timing::latestRetrace() { return lastRetraceStarted(clock_->now()); }

void Timing::setTimeOfDay(std::uint32_t ticks) {
    timeOfDay_ = tickStart(ticks) - clock_->now();
    noteActivity();
}

}  // namespace pc
