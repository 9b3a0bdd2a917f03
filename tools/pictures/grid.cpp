/*
 * Turns a recorded page into a grid by giving each character and attribute pair its glyph and
 * resolved colours. The cells come first, because the cursor takes its colour from the cell under
 * it.
 */
#include "grid.h"

#include "platform/display/cp437.h"
#include "platform/display/style.h"
#include "platform/display/transcript.h"

namespace pictures {

Grid gridOfPage(const Frame& frame) {
    const display::Picture picture = frame.picture();
    Grid grid;
    grid.cells.reserve(static_cast<std::size_t>(grid.rows * grid.columns));
    for (int i = 0; i < grid.rows * grid.columns; ++i) {
        // Two bytes to a cell, the character and then its attribute: cell 81 is bytes 162 and 163.
        const std::uint8_t ch = picture.cells[i * 2];
        const display::Style style =
            display::styleOf(picture.cells[i * 2 + 1], picture.blink, display::Colours::TrueColour, picture.palette);
        const char32_t glyph = display::isBlankCell(ch) ? U' ' : display::cp437ToUnicode(ch);
        grid.cells.push_back(Cell{glyph, Look{style.foreground, style.background, style.blink, false}});
    }
    // A cursor placed outside the page counts as hidden, which also keeps the lookup below within
    // the cells.
    const bool onPage = picture.cursor.row < grid.rows && picture.cursor.column < grid.columns;
    const display::CursorShape shape =
        onPage ? display::cursorShape(picture.cursorStart, picture.cursorEnd) : display::CursorShape::Hidden;
    if (shape != display::CursorShape::Hidden) {
        const Cell& under = grid.at(picture.cursor.row, picture.cursor.column);
        grid.cursor = Cursor{picture.cursor.row, picture.cursor.column, shape, under.look.foreground};
    }
    return grid;
}

}  // namespace pictures
