/*
 * Joins the emulated PC's parts into one machine and governs the life of its display. The display
 * is made at the first visible point, told of each one until it is finished, and then dropped for
 * good unless the machine is reset. Waiting for a key also goes through it.
 */
#include "platform/pc/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace pc {
void exitForLackOfKeys() {
    std::fprintf(stderr,
                 "%s: waiting for a key that can never come (no terminal, and standard input has ended)\n",
                 program_invocation_short_name);
    std::exit(3);
}

Machine::Machine()
    : timing_(std::make_unique<Timing>(makeClock(clockKindFromEnvironment()))),
      keysExhausted_(exitForLackOfKeys) {}

Machine::~Machine() { finishDisplay(); }

void Machine::setDisplayFactory(DisplayFactory factory) { displayFactory_ = std::move(factory); }

void Machine::atVisiblePoint(Moment moment) {
    if (displayFinished_) return;
    if (!displayStarted_) {
        // Set before the factory runs, so a visible point reached inside it can't make a second
        // display.
        displayStarted_ = true;
        if (displayFactory_) display_ = displayFactory_(*this);
    }
    if (display_) display_->present(moment);
}

void Machine::finishDisplay() {
    if (displayFinished_) return;
    // Must precede the flag, which turns visible points into no-ops.
    atVisiblePoint(Moment::Exit);
    displayFinished_ = true;
    if (display_) display_->finish();
    display_.reset();
}

void Machine::awaitKey() {
    atVisiblePoint(Moment::KeyRead);
    if (display_) display_->pollKeys();
    while (!keyboard_.waiting()) {
        if (display_ == nullptr || !display_->awaitKeys()) {
            // A handler that returns leaves the buffer empty, so callers must test waiting()
            // before taking a key.
            keysExhausted_();
            return;
        }
    }
}

void Machine::setKeysExhaustedHandler(std::function<void()> handler) { keysExhausted_ = std::move(handler); }

void Machine::startClock(ClockKind clock) { timing_ = std::make_unique<Timing>(makeClock(clock)); }

void Machine::reset(ClockKind clock) {
    video_ = Video{};
    keyboard_ = Keyboard{};
    dac_ = Dac{};
    timing_ = std::make_unique<Timing>(makeClock(clock));
    display_.reset();
    displayFactory_ = nullptr;
    displayStarted_ = false;
    displayFinished_ = false;
}

Machine& machine() {
    static Machine instance;
    return instance;
}

}  // namespace pc
