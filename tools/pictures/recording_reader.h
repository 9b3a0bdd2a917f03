#pragma once
// A recording of the frames a program presented (DVPACK_DISPLAY=record), read
// back, and the one frame a picture is drawn from.

#include <array>
#include <cstdint>
#include <istream>
#include <string_view>
#include <vector>

#include "platform/display/writer.h"
#include "platform/pc/clock.h"
#include "platform/pc/hardware.h"

namespace pictures {

struct Frame {
    pc::Nanos at = 0;
    std::array<std::uint8_t, pc::kPageBytes> cells{};
    display::Picture look;  // all but the cells

    // The frame as the display saw it; valid while the frame lives.
    display::Picture picture() const;
};

// Throws std::runtime_error naming the line that is not as recorded.
std::vector<Frame> readRecording(std::istream& in);

// "last", or "showing:TEXT" for the first frame whose page shows TEXT on one
// row; throws std::runtime_error when no frame fits.
std::size_t selectFrame(const std::vector<Frame>& frames, std::string_view which);

}  // namespace pictures
