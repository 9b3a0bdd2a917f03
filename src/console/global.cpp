// The program's one screen object. The machine it reads is built on first
// use, during this construction, so it exists first and outlives it.

#include "console/screen.h"
#include "platform/pc/machine.h"

TextScreen g_screen;

void resetConsole() {
    pc::machine().reset(pc::ClockKind::Virtual);
    g_screen.restart();
}
