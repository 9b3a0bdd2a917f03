/*
 * Draws the frame and the single text rows of the tour's screens straight onto the page being
 * written. Rows are 1-based here, and fillRow turns them into the 0-based rectangle that fillRect
 * takes. It also leaves its attribute current and the cursor at column 1, which the title, the key
 * hints and sayAt build on.
 */
#include "layout.h"

#include "console/screen.h"

namespace tour {
namespace {

constexpr std::uint8_t kTitleAttr = 0x1F;
constexpr std::uint8_t kKeysAttr = 0x70;
constexpr std::uint8_t kTitleRow = 1;
constexpr std::uint8_t kKeysRow = 25;

void fillRow(int row, std::uint8_t attr) {
    g_screen.setAttr(attr);
    g_screen.fillRect(0, static_cast<std::uint16_t>(row - 1), 80, static_cast<std::uint16_t>(row), ' ');
    g_screen.gotoXY(1, static_cast<std::uint8_t>(row));
}

}  // namespace

void openScreen(const char* title, std::initializer_list<KeyHint> keys) {
    g_screen.setAttr(kBodyAttr);
    g_screen.clearScreen();
    fillRow(kTitleRow, kTitleAttr);
    g_screen.printMarkup(" dvtour \xC4 %s", title);
    showKeys(keys);
}

void showKeys(std::initializer_list<KeyHint> keys) {
    fillRow(kKeysRow, kKeysAttr);
    for (const KeyHint& k : keys) g_screen.printMarkup(" @74@%s@70@ %s ", k.key, k.does);
}

void clearRow(int row) { fillRow(row, kBodyAttr); }

void sayAt(int row, const char* text) {
    clearRow(row);
    g_screen.gotoXY(3, static_cast<std::uint8_t>(row));
    // The text goes in as an argument, so a percent sign in it is not taken for a format.
    g_screen.printMarkup("%s", text);
}

void hideCursor() { TextScreen::setCursorShape(3, 0); }

}  // namespace tour
