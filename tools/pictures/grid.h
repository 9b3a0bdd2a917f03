#pragma once
// What a picture shows: a grid of cells, each a glyph in its colours, and a
// cursor; made from the emulated page or from a terminal's screen.

#include <cstdint>
#include <vector>

#include "platform/display/writer.h"
#include "recording_reader.h"

namespace pictures {

// Colours are 8-bit RGB packed as 0xRRGGBB.
struct Look {
    std::uint32_t foreground = 0xAAAAAA;
    std::uint32_t background = 0;
    bool blink = false;
    bool bold = false;
    bool operator==(const Look&) const = default;
};

struct Cell {
    char32_t glyph = U' ';  // a blank for any cell that shows no glyph
    Look look;
    bool operator==(const Cell&) const = default;
};

// A hidden cursor keeps the default place and colour, so hidden ones compare equal.
struct Cursor {
    int row = 0;
    int column = 0;
    display::CursorShape shape = display::CursorShape::Hidden;
    std::uint32_t colour = 0xAAAAAA;
    bool operator==(const Cursor&) const = default;
};

struct Grid {
    int rows = pc::kRows;
    int columns = pc::kColumns;
    std::vector<Cell> cells;  // row by row
    Cursor cursor;

    const Cell& at(int row, int column) const { return cells[static_cast<std::size_t>(row * columns + column)]; }
    bool operator==(const Grid&) const = default;
};

// The page as a true-colour terminal shows it: each cell in the exact DAC
// colours, bit 7 blinking or brightening the background as the page says.
Grid gridOfPage(const Frame& frame);

}  // namespace pictures
