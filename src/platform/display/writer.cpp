#include "platform/display/writer.h"

#include <algorithm>
#include <cstdio>

#include "platform/display/cp437.h"
#include "platform/display/sequences.h"
#include "platform/pc/machine.h"

namespace display {
namespace {

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

// The palette entry of the terminal that shows BIOS colour c.
int terminalIndex(int c) { return c < 8 ? ansiColour(c) : 8 + ansiColour(c - 8); }

void appendPaletteEntry(std::string& out, int index, const pc::Rgb& rgb, const TextPalette& defaults, int c,
                        bool linuxConsole) {
    char text[32];
    if (linuxConsole) {
        std::snprintf(text, sizeof text, "\x1b]P%X%02X%02X%02X", index, eightBit(rgb.red), eightBit(rgb.green),
                      eightBit(rgb.blue));
    } else if (rgb == defaults[c]) {
        std::snprintf(text, sizeof text, "\x1b]104;%d\x1b\\", index);
    } else {
        std::snprintf(text, sizeof text, "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", index, eightBit(rgb.red),
                      eightBit(rgb.green), eightBit(rgb.blue));
    }
    out += text;
}

// The notice on the last row of a terminal smaller than the page.
std::string smallTerminalNotice(TerminalSize size) {
    if (size.rows >= pc::kRows && size.columns >= pc::kColumns) return {};
    char text[96];
    std::snprintf(text, sizeof text, " Terminal %d x %d: needs %d x %d ", size.columns, size.rows, pc::kColumns,
                  pc::kRows);
    return text;
}

}  // namespace

Picture pictureOf(pc::Machine& machine) {
    const pc::Video& video = machine.video();
    Picture picture;
    picture.cells = video.page(video.shownPage());
    picture.cursor = video.cursor(video.shownPage());
    picture.cursorStart = video.cursorStart();
    picture.cursorEnd = video.cursorEnd();
    picture.blink = video.blink();
    picture.palette = textPalette(machine.dac());
    return picture;
}

CursorShape cursorShape(std::uint8_t start, std::uint8_t end) {
    if (start > end) return CursorShape::Hidden;
    return start >= 4 ? CursorShape::Underline : CursorShape::Block;
}

bool Writer::flush(const Picture& picture, TerminalSize size, Sink& sink) {
    std::string out;
    if (!known_) {
        out += kAttributesReset;
        out += kClearScreen;
        styleKnown_ = false;
        row_ = column_ = -1;
    }
    appendPalette(out, picture.palette);
    appendCells(out, picture, size);
    known_ = true;
    appendCursor(out, picture, size);
    return out.empty() || sink.write(out);
}

// Only the 16-colour mode needs the terminal's palette: true colour sends
// each cell's RGB, and without colours there is nothing to change.
void Writer::appendPalette(std::string& out, const TextPalette& palette) {
    if (caps_.colours != Colours::Ansi16) return;
    for (int c = 0; c < 16; ++c) {
        if (palette[c] == terminalPalette_[c]) continue;
        appendPaletteEntry(out, terminalIndex(c), palette[c], defaultTextPalette(), c, caps_.linuxConsole);
        terminalPalette_[c] = palette[c];
        paletteTouched_ = true;
    }
}

// A terminal smaller than the page shows on its last row, over the page, what
// size it needs, in reverse video in the unchanged palette.
void Writer::appendCells(std::string& out, const Picture& picture, TerminalSize size) {
    const int rows = std::min(pc::kRows, size.rows);
    const int columns = std::min(pc::kColumns, size.columns);
    const std::string notice = smallTerminalNotice(size);
    const Style noticeStyle = styleOf(0x70, false, caps_.colours, defaultTextPalette());
    GlyphWriter glyphs(caps_.charset);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::uint8_t* cell = picture.cells + (r * pc::kColumns + c) * 2;
            const bool inNotice = r == rows - 1 && c < static_cast<int>(notice.size());
            const Cell wanted = inNotice ? Cell{static_cast<std::uint8_t>(notice[c]), noticeStyle}
                                         : Cell{cell[0], styleOf(cell[1], picture.blink, caps_.colours, picture.palette)};
            Cell& shown = shadow_[r * pc::kColumns + c];
            if (known_ && shown == wanted) continue;
            moveTo(out, r, c);
            appendSgr(out, styleKnown_ ? &style_ : nullptr, wanted.style, caps_.colours);
            style_ = wanted.style;
            styleKnown_ = true;
            glyphs.append(out, wanted.character);
            shown = wanted;
            // Autowrap is off: the terminal's last column holds the cursor,
            // and terminals differ in where they then report it.
            column_ = c + 1 < size.columns ? c + 1 : -1;
        }
    }
    glyphs.end(out);
}

// A terminal that can't hide its cursor is never told to: its cursor goes
// to where the PC's is shown, and stays where it was while the PC's is hidden.
void Writer::appendCursor(std::string& out, const Picture& picture, TerminalSize size) {
    CursorShape shape = cursorShape(picture.cursorStart, picture.cursorEnd);
    const int rows = std::min(pc::kRows, size.rows);
    const int columns = std::min(pc::kColumns, size.columns);
    if (picture.cursor.row >= rows || picture.cursor.column >= columns) shape = CursorShape::Hidden;
    if (shape == CursorShape::Hidden) {
        if ((!cursorKnown_ || cursorVisible_) && caps_.cursorVisibility) out += kCursorHide;
        cursorKnown_ = true;
        cursorVisible_ = false;
        return;
    }
    moveTo(out, picture.cursor.row, picture.cursor.column);
    if (shapeSent_ != shape && caps_.cursorShapes) out += cursorShapeSequence(shape, caps_);
    if ((!cursorKnown_ || !cursorVisible_) && caps_.cursorVisibility) out += kCursorShow;
    shapeSent_ = shape;
    cursorKnown_ = true;
    cursorVisible_ = true;
}

void Writer::moveTo(std::string& out, int row, int column) {
    if (row == row_ && column == column_) return;
    out += "\x1b[";
    if (row == row_) {
        if (column > 0) appendNumber(out, column + 1);
        out += 'G';
    } else {
        if (row > 0 || column > 0) appendNumber(out, row + 1);
        if (column > 0) {
            out += ';';
            appendNumber(out, column + 1);
        }
        out += 'H';
    }
    row_ = row;
    column_ = column;
}

}  // namespace display
