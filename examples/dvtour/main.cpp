// dvtour: a menu of the console's extras, one screen for each. It puts back
// the screen, the cursor, the palette and the blink setting it found.

#include <array>
#include <cstdint>
#include <cstdio>

#include "console/screen.h"
#include "platform/display/display.h"
#include "platform/pc/machine.h"
#include "menu.h"

namespace {

struct Found {
    std::array<std::uint8_t, 4000> page;
    CursorInfo cursor;
    PaletteBlock palette;
    bool blink;
};

Found takeStock() {
    Found found{};
    g_screen.saveRect(0, 0, 80, 25, found.page.data());
    g_screen.readHardwareCursor(found.cursor);
    TextScreen::getPalette(found.palette);
    // No BIOS service reads the blink setting back: ask the machine's
    // attribute controller.
    found.blink = pc::machine().video().blink();
    return found;
}

void putBack(const Found& found) {
    TextScreen::setPalette(found.palette);
    if (found.blink) {
        g_screen.enableBlink();
    } else {
        g_screen.disableBlink();
    }
    g_screen.selectWritePage(0, 1);
    g_screen.showPage(0);
    g_screen.restoreRect(0, 0, 80, 25, found.page.data());
    TextScreen::setCursorShape(found.cursor.startLine, found.cursor.endLine);
    g_screen.gotoXY(found.cursor.column, found.cursor.row);
}

}  // namespace

int main() {
    if (!display::keysCanCome()) {
        std::fputs("dvtour: needs a terminal to run in (TERM set and not dumb, output to the terminal), or keys piped"
                   " into standard input\n",
                   stderr);
        return 2;
    }
    // Ctrl-C stays a key the tour shows; Ctrl-Z suspends it like any full-screen program.
    display::install({.virtualClockUnwatched = false, .signalKeys = {.interrupt = false, .suspend = true}});
    const Found found = takeStock();
    tour::runMenu();
    putBack(found);
    return 0;
}
