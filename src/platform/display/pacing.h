#pragma once
// When the terminal is sent the page: once for each retrace the program has
// seen begin, so every frame an animation draws between two retraces is shown
// as it stands at the second; at once before a wait for a key and at exit,
// where the page must be seen as it stands.

#include <cstdint>

#include "platform/pc/display.h"

namespace display {

class Pacing {
public:
    // `retrace`: the latest frame whose retrace has begun.
    bool due(pc::Moment moment, std::int64_t retrace);

private:
    std::int64_t shownRetrace_ = -2;
};

}  // namespace display
