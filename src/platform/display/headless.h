#pragma once
// Displays without a terminal: the transcript of the shown page at exit, the
// exact dump that end-to-end tests compare, or every frame presented.

#include <memory>

#include "platform/pc/display.h"

namespace display {

std::unique_ptr<pc::Display> makeHeadlessDisplay(pc::Machine& machine);
std::unique_ptr<pc::Display> makeDumpDisplay(pc::Machine& machine);
// The page, cursor and colours each time the terminal display would send
// them, recorded on standard output.
std::unique_ptr<pc::Display> makeRecordingDisplay(pc::Machine& machine);

}  // namespace display
