#pragma once
// The display backends that show the emulated PC's page, and the choice
// between them.

#include <memory>
#include <string_view>

#include "platform/pc/display.h"

namespace display {

enum class Kind { Headless, Dump };

// DVPACK_DISPLAY: "dump" for the exact dump, anything else the transcript.
Kind chooseKind(std::string_view setting);

std::unique_ptr<pc::Display> makeDisplay(Kind kind, pc::Machine& machine);

// Makes the machine start the display the environment asks for, at the first
// point where a screen would be seen.
void install();

}  // namespace display
