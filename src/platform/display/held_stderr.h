#pragma once
// Standard error held back while the terminal shows the page (it would write
// over the page): descriptor 2 goes to a file in memory, and what gathered
// there goes to the real standard error when released.

#include "platform/display/fd.h"

namespace display {

class HeldStderr {
public:
    // Holds only when standard error is a terminal.
    HeldStderr();
    ~HeldStderr() { release(); }
    HeldStderr(const HeldStderr&) = delete;
    HeldStderr& operator=(const HeldStderr&) = delete;

    void release();

private:
    UniqueFd original_;
    UniqueFd held_;
};

// Puts `original` back as descriptor 2 and writes all that `held` holds to
// it. Async-signal-safe.
void releaseHeldStderr(int original, int held) noexcept;

}  // namespace display
