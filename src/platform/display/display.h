#pragma once
// The display backends that show the emulated PC's page, and the choice
// between them.

#include <memory>

#include "platform/display/capabilities.h"
#include "platform/pc/display.h"

namespace display {

std::unique_ptr<pc::Display> makeDisplay(Kind kind, pc::Machine& machine);

// Call first thing in main. Opens descriptors 0 to 2 on /dev/null where they
// are closed, so no file the program opens becomes one of them, sets up the
// signal handling, and makes the machine start the display the environment
// asks for at the first point where a screen would be seen.
void install();

// Whether keys can reach the program: through the terminal display the
// environment asks for, or piped into standard input.
bool keysCanCome();

// Lets the display finish now (terminal handed back, transcript printed), as
// it otherwise does at process exit; output after this lands after it.
void finish();

}  // namespace display
