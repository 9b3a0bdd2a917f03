// The palette: the sixteen colours faded to black and back through the DAC,
// and attribute bit 7 switched between blinking and bright backgrounds.

#include <cstdint>

#include "console/extras/key_codes.h"
#include "console/screen.h"
#include "layout.h"
#include "screens.h"

namespace tour {
namespace {

constexpr const char* kColourNames[16] = {
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
};
constexpr std::int16_t kTicksPerStep = 1;

constexpr int kBarCells = 20;

// Colour c on row 5 + c: a bar of it and its name. Black ends set each bar
// off from the blue body, blue itself included.
void drawColourBars() {
    for (std::uint8_t c = 0; c < 16; ++c) {
        const auto row = static_cast<std::uint8_t>(5 + c);
        g_screen.gotoXY(6, row);
        g_screen.setAttr(0x00);
        g_screen.putCell(' ');
        g_screen.setAttr(c);
        for (int i = 2; i < kBarCells; ++i) g_screen.putCell(0xDB);
        g_screen.setAttr(0x00);
        g_screen.putCell(' ');
        g_screen.setAttr(kBodyAttr);
        g_screen.printMarkup("  %2u  %s", c, kColourNames[c]);
    }
}

void fadeOutAndBack() {
    PaletteBlock shown{};
    TextScreen::getPalette(shown);
    TextScreen::fadeToBlack(shown, 1);
    PaletteBlock black{};
    black.entries[0] = shown.entries[0];
    TextScreen::fadePalette(black, shown, kTicksPerStep);
}

// Bright backgrounds 8 to 15 under bit 7, each with a line of text.
void drawBit7Cells() {
    for (std::uint8_t b = 0; b < 8; ++b) {
        g_screen.gotoXY(6, static_cast<std::uint8_t>(8 + b));
        g_screen.setAttr(static_cast<std::uint8_t>(0x80 | b << 4 | (b == 0 ? 0x0F : 0x00)));
        g_screen.printMarkup("  attribute bit 7 set: blinking text, or a bright background  ");
    }
}

void showBlinkSetting() {
    sayAt(18, g_screen.blinkOn ? "Bit 7 now makes the text @1E@blink@17@." : "Bit 7 now gives @1E@bright backgrounds@17@.");
}

}  // namespace

void fadeScreen() {
    openScreen("fade to black and back", {{"F", "fade out and back"}, {"Esc", "back to the menu"}});
    sayAt(3, "Colours 1 to 15 fade to black one level per retrace, then back one per tick.");
    drawColourBars();
    for (;;) {
        const std::uint16_t key = TextScreen::readKey();
        if (key == keys::kEscape) return;
        if (key == 'f' || key == 'F') fadeOutAndBack();
    }
}

void blinkScreen() {
    openScreen("blink or bright backgrounds", {{"B", "switch"}, {"Esc", "back to the menu"}});
    sayAt(4, "Attribute bit 7 either blinks the text or brightens the background colour.");
    drawBit7Cells();
    g_screen.enableBlink();
    showBlinkSetting();
    for (;;) {
        const std::uint16_t key = TextScreen::readKey();
        if (key == keys::kEscape) return;
        if (key != 'b' && key != 'B') continue;
        if (g_screen.blinkOn) {
            g_screen.disableBlink();
        } else {
            g_screen.enableBlink();
        }
        showBlinkSetting();
    }
}

}  // namespace tour
