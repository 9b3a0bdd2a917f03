#pragma once
// Displays without a terminal: the transcript of the shown page at exit, or
// the exact dump that end-to-end tests compare.

#include <memory>

#include "platform/pc/display.h"

namespace display {

std::unique_ptr<pc::Display> makeHeadlessDisplay(pc::Machine& machine);
std::unique_ptr<pc::Display> makeDumpDisplay(pc::Machine& machine);

}  // namespace display
