#pragma once
// Counting retrace waits on the virtual clock: every wait ends exactly at the
// start of the next retrace, so once lined up on one, the frame count grows
// by one per wait.

#include <cstdint>

#include "console/screen.h"
#include "platform/pc/machine.h"

template <class Action>
std::int64_t retracesWaitedBy(Action action) {
    TextScreen::waitRetrace();
    const std::int64_t before = pc::machine().timing().elapsedFrames();
    action();
    return pc::machine().timing().elapsedFrames() - before;
}
