// The packing run's status window over a screen of text: it grows open from
// the centre, stays about a second and shrinks shut again, one step per
// retrace of the display, leaving the text as it was.

#include <cstdint>

#include "console/screen.h"
#include "platform/display/display.h"
#include "window/window.h"

namespace {

constexpr WindowRect kRect{12, 8, 68, 12};
constexpr TextWindow::FrameBytes kChars{0xDA, 0xC4, 0xBF, 0xB3, 0x20, 0xB3, 0xC0, 0xC4, 0xD9};
constexpr TextWindow::FrameBytes kAttrs{0x10, 0x19, 0x19, 0x10, 0x17, 0x19, 0x10, 0x10, 0x19};
constexpr WindowStyle kStyle{0xDB, 0x08, 1, 1, 0x07, 0x20};
constexpr char kTitle[] = "@10@[@1F@ Dorvane Status @19@]";
constexpr std::int16_t kAboutASecond = 18;  // clock ticks

// Text for the shadow to darken and the closing to bring back.
void fillScreen() {
    for (int row = 1; row <= 24; ++row) {
        g_screen.printMarkup("`7Row %02d beneath the window: `3its shadow darkens it, closing puts it back.\n", row);
    }
}

}  // namespace

int main() {
    display::install();
    fillScreen();
    TextWindow window(kRect, kChars, kAttrs, kStyle, kTitle, 1);
    TextScreen::setCursorShape(3, 0);
    window.explode();
    TextScreen::delayTicks(kAboutASecond);
    window.implode();
    TextScreen::setCursorShape(7, 8);
    g_screen.syncCursor();
    return 0;
}
