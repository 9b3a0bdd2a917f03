#pragma once
// Every frame the display presents, as text, so pictures and animations of a
// run can be drawn from what the program really showed, frame by frame.

#include <string>

#include "platform/display/writer.h"
#include "platform/pc/clock.h"

namespace display {

// One frame shown at `at` on the machine's clock:
//   frame <nanoseconds since the machine started>
//   cursor <column> <row> shape <start line> <end line> blink <1 | 0>
//   palette <16 x RRGGBB: the 6-bit DAC levels of the text colours, in hex>
//   25 rows of 320 hex digits: the row's character and attribute bytes
std::string recordedFrame(const Picture& picture, pc::Nanos at);

}  // namespace display
