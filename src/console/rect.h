#pragma once
// A rectangle of cells as TextScreen's rectangle operations take it: 0-based
// corners, right and bottom ends exclusive.

#include <cstdint>

struct CellRect {
    std::uint16_t x1;
    std::uint16_t y1;
    std::uint16_t x2;
    std::uint16_t y2;
};

// The part of r that lies on a page of columns x rows. An end beyond the page
// comes back to its edge and a start beyond its end up to that end, so the
// part is empty rather than reversed when nothing of r is on the page.
CellRect clipToPage(CellRect r, std::uint16_t columns, std::uint16_t rows);
