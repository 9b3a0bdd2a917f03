/*
 * Turns one picture into a block of text: a header with time, cursor and palette, then one line of
 * hex per row of cells.
 */
#include "platform/display/recording.h"

#include <cstdio>

#include "platform/pc/hardware.h"

namespace display {
namespace {

// Two digits whatever the value, so fields keep their width: 5 gives 05. Bits above the low eight
// are dropped.
void appendHex(std::string& out, unsigned value) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += kDigits[value >> 4 & 0xF];
    out += kDigits[value & 0xF];
}

}  // namespace

std::string recordedFrame(const Picture& picture, pc::Nanos at) {
    char line[96];
    std::snprintf(line, sizeof line, "frame %lld\ncursor %d %d shape %d %d blink %d\npalette",
                  static_cast<long long>(at), picture.cursor.column, picture.cursor.row, picture.cursorStart,
                  picture.cursorEnd, picture.blink ? 1 : 0);
    std::string text = line;
    for (const pc::Rgb& colour : picture.palette) {
        text += ' ';
        appendHex(text, colour.red);
        appendHex(text, colour.green);
        appendHex(text, colour.blue);
    }
    text += '\n';
    for (int r = 0; r < pc::kRows; ++r) {
        // Two bytes a cell: with 80 columns, row 1 starts at byte 160.
        for (int i = 0; i < pc::kColumns * 2; ++i) appendHex(text, picture.cells[r * pc::kColumns * 2 + i]);
        text += '\n';
    }
    return text;
}

}  // namespace display
