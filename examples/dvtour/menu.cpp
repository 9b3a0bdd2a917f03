// The menu: a framed window over a patterned backdrop, opened with its
// animation each time the tour comes back to it.

#include "menu.h"

#include <array>
#include <cstdint>

#include "console/extras/key_codes.h"
#include "console/screen.h"
#include "layout.h"
#include "screens.h"
#include "window/window.h"

namespace tour {
namespace {

struct Entry {
    const char* name;
    void (*run)();
};

// The order fixes the numbers on screen and the digit keys: entry i is shown as i + 1. The array's
// size doubles as the "no entry" value that choose returns for Escape.
constexpr std::array<Entry, 8> kEntries = {{
    {"Line editor", lineEditorScreen},
    {"Yes or no question", yesNoScreen},
    {"Press-Enter prompt", pressEnterScreen},
    {"Fade to black and back", fadeScreen},
    {"Blink or bright backgrounds", blinkScreen},
    {"Page composed off screen", offscreenScreen},
    {"Page flipping", pageFlipScreen},
    {"Region slides and rotations", regionScreen},
}};

constexpr WindowRect kRect{22, 7, 59, 18};
constexpr TextWindow::FrameBytes kChars{0xC9, 0xCD, 0xBB, 0xBA, 0x20, 0xBA, 0xC8, 0xCD, 0xBC};
constexpr TextWindow::FrameBytes kAttrs{0x1B, 0x1B, 0x1B, 0x1B, 0x17, 0x1B, 0x1B, 0x1B, 0x1B};
constexpr WindowStyle kStyle{0xDB, 0x08, 1, 1, 0x07, 0x20};
constexpr char kTitle[] = "@1B@[@1E@ Console extras @1B@]";
constexpr std::uint8_t kFirstItemRow = 9;
constexpr std::uint8_t kItemColumn = 25;
constexpr std::uint8_t kItemAttr = 0x17;
constexpr std::uint8_t kChosenAttr = 0x70;
constexpr std::uint8_t kBackdropChar = 0xB0;
constexpr std::uint8_t kBackdropAttr = 0x13;

void drawBackdrop() {
    openScreen("a tour of the console's extras",
               {{"\x18\x19", "choose"}, {"Enter", "open"}, {"1-8", "open that one"}, {"Esc", "end the tour"}});
    g_screen.setAttr(kBackdropAttr);
    // The rectangle is 0-based with an exclusive bottom, so it covers rows 2 to 24 and spares the
    // title bar and the key hints that openScreen has just drawn.
    g_screen.fillRect(0, 1, 80, 24, kBackdropChar);
}

// Repaints every item on each call, which also takes the highlight off the one chosen before.
void drawItems(std::size_t chosen) {
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        g_screen.setAttr(i == chosen ? kChosenAttr : kItemAttr);
        g_screen.gotoXY(kItemColumn, static_cast<std::uint8_t>(kFirstItemRow + i));
        // Padding the name to 29 makes each bar 33 cells wide, columns 25 to 57, whatever the
        // name's length, so the highlight stays inside the frame at columns 22 and 59.
        g_screen.printMarkup(" %zu  %-29s", i + 1, kEntries[i].name);
    }
}

// The entry to open, or kEntries.size() for Escape.
std::size_t choose(std::size_t& chosen) {
    for (;;) {
        drawItems(chosen);
        const std::uint16_t key = TextScreen::readKey();
        if (key == keys::kEscape) return kEntries.size();
        if (key == keys::kEnter) return chosen;
        // A digit opens its entry at once and also moves the highlight for the next visit: '3'
        // stores and returns 2.
        if (key >= '1' && key < '1' + kEntries.size()) return chosen = key - '1';
        // Adding the size before taking 1 away keeps the unsigned index from dropping below zero:
        // from 0 it goes to (0 + 8 - 1) % 8 = 7.
        if (key == kUp) chosen = (chosen + kEntries.size() - 1) % kEntries.size();
        if (key == kDown) chosen = (chosen + 1) % kEntries.size();
    }
}

}  // namespace

void runMenu() {
    // Kept outside the loop, so the menu reopens on the entry used last.
    std::size_t chosen = 0;
    for (;;) {
        hideCursor();
        drawBackdrop();
        TextWindow window(kRect, kChars, kAttrs, kStyle, kTitle, 1);
        window.explode();
        const std::size_t entry = choose(chosen);
        // The window closes before Escape is acted on, so leaving the tour and opening a screen
        // both go through it.
        window.implode();
        if (entry == kEntries.size()) return;
        kEntries[entry].run();
    }
}

}  // namespace tour
