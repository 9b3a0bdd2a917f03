// The line editor: a field holding a text to edit, its keys on the screen,
// and what Enter accepted shown below it.

#include <cstdint>

#include "console/screen.h"
#include "layout.h"
#include "screens.h"

namespace tour {
namespace {

constexpr std::uint16_t kFieldLength = 50;
constexpr std::uint8_t kLabelRow = 6;
constexpr std::uint8_t kFieldColumn = 9;
constexpr std::uint8_t kFieldAttr = 0x1F;
constexpr char kFill[] = "@13@\xFA";
constexpr std::uint16_t kEnterResult = 10;

void explainKeys() {
    sayAt(9, "@1E@Ins@17@       insert (tall cursor) or overwrite (low cursor)");
    sayAt(10, "@1E@Ctrl-\x1B \x1A@17@  word before, next word    @1E@Home End@17@  start, end");
    sayAt(11, "@1E@Del BkSp@17@  delete under, before      @1E@F6@17@  delete to the end");
    sayAt(12, "@1E@Ctrl-Y@17@    clear the text            @1E@Alt-1 2 3@17@  lower, upper, swap case");
}

}  // namespace

void lineEditorScreen() {
    openScreen("line editor", {{"Enter", "accept"}, {"Esc", "back to the menu"}, {"Ins", "mode"}, {"F6", "cut"}});
    explainKeys();
    char text[kFieldLength + 2] = "the quick brown fox";
    for (;;) {
        sayAt(kLabelRow, "Text:");
        g_screen.gotoXY(kFieldColumn, kLabelRow);
        g_screen.setAttr(kFieldAttr);
        const std::uint16_t result = g_screen.editLine(text, kFill, kFieldLength);
        if (result != kEnterResult) break;
        sayAt(15, "Enter accepted:");
        clearRow(16);
        g_screen.gotoXY(3, 16);
        g_screen.setAttr(kNoteAttr);
        // As typed: codes in the text are not the tour's to interpret.
        g_screen.putChar('"');
        g_screen.putString(text);
        g_screen.putChar('"');
        sayAt(17, "Edit it again, or Escape for the menu.");
    }
    hideCursor();
}

}  // namespace tour
