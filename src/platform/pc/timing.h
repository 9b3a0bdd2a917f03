#pragma once
// The two things a PC program polls to keep time: the BIOS tick count and the
// vertical retrace bit. A re-read that finds nothing changed sleeps (or, on
// the virtual clock, moves time) until the next change can happen, so polling
// costs no CPU and still sees every value a real PC would have shown.

#include <cstdint>
#include <memory>

#include "platform/pc/clock.h"

namespace pc {

class Timing {
public:
    explicit Timing(std::unique_ptr<Clock> clock);

    std::uint16_t tickLowWord();
    std::uint16_t tickHighWord();
    // Port 3DAh: bit 3 during the vertical retrace.
    std::uint8_t inputStatus();

    // Something else happened on the machine: the next reads are not "in a row".
    void noteActivity();

    // Tick boundaries and frames passed since the machine started.
    std::uint32_t elapsedTicks();
    std::int64_t elapsedFrames();
    // The latest frame whose retrace has begun (-1 before the first).
    std::int64_t latestRetrace();

    // Moves the time of day so that the tick count reads `ticks` now (tests).
    void setTimeOfDay(std::uint32_t ticks);

    Clock& clock() { return *clock_; }

private:
    // Repeated reads of one value: the third in a row waits for a change.
    struct Poll {
        std::uint32_t value = 0;
        int repeats = -1;
        bool shouldWait(std::uint32_t v);
    };

    std::uint32_t tickCount(Nanos at) const;
    std::int64_t totalTicks(Nanos at) const;
    Nanos nextTickBoundary(Nanos at) const;
    bool readRetrace();

    std::unique_ptr<Clock> clock_;
    Nanos timeOfDay_;  // time since midnight at elapsed time 0
    Poll tickPoll_;
    Poll retracePoll_;
    std::int64_t reportedRetrace_ = -1;  // the latest frame whose retrace a read has reported
};

}  // namespace pc
