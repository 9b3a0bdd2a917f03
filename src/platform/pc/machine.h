#pragma once
// The one emulated PC of the process: built on first use, so it exists before
// any static screen object and outlives it; its display finishes at exit.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/pc/clock.h"
#include "platform/pc/dac.h"
#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/timing.h"
#include "platform/pc/video.h"

namespace pc {

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Video& video() { return video_; }
    Keyboard& keyboard() { return keyboard_; }
    Dac& dac() { return dac_; }
    Timing& timing() { return *timing_; }

    // The display is made by this factory at the first point where a screen
    // would be seen, not before: a program can check things and print on
    // standard error before any terminal output.
    void setDisplayFactory(DisplayFactory factory);
    void atVisiblePoint(Moment moment);
    void finishDisplay();

    // Waits for a keystroke in the keyboard buffer; when none can ever come,
    // calls the keys-exhausted handler.
    void awaitKey();
    // The default, exitForLackOfKeys, ends the program with exit code 3.
    void setKeysExhaustedHandler(std::function<void()> handler);

    // Runs on the given clock from now on, as if the machine had started on
    // it: for a program that decides before anything has run.
    void startClock(ClockKind clock);

    // Back to the state at power-on, on the given clock, with no display (tests).
    void reset(ClockKind clock);

private:
    Video video_;
    Keyboard keyboard_;
    Dac dac_;
    std::unique_ptr<Timing> timing_;
    DisplayFactory displayFactory_;
    std::unique_ptr<Display> display_;
    bool displayStarted_ = false;
    bool displayFinished_ = false;
    std::function<void()> keysExhausted_;
};

Machine& machine();

// Says on standard error that no key can come, and exits with code 3.
[[noreturn]] void exitForLackOfKeys();

}  // namespace pc
