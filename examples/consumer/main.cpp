// A program of its own drawing with the installed console library: a framed
// window with a shadow opens over the text page, says hello and stays.

#include "console/screen.h"
#include "platform/display/display.h"
#include "window/window.h"

int main() {
    display::install();
    TextWindow window({21, 9, 60, 15}, {0xC9, 0xCD, 0xBB, 0xBA, 0x20, 0xBA, 0xC8, 0xCD, 0xBC},
                      {0x1F, 0x1F, 0x1F, 0x1F, 0x17, 0x1F, 0x1F, 0x1F, 0x1F}, {0xB0, 0x08, 1, 1, 0x07, 0x20},
                      "@1E@ DvConsole ", 1);
    window.explode();
    g_screen.gotoXY(25, 12);
    g_screen.printMarkup("@1F@Hello from a window of @1E@%s@1F@.", "my own");
    TextScreen::delayTicks(18);
    g_screen.gotoXY(1, 24);
    return 0;
}
