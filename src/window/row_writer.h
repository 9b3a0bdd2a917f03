#pragma once
// Cells written along one row of the page through a TextScreen, cut at the
// page's right and bottom edges: a cell beyond them is skipped, never wrapped
// onto the next row or written past the page. Columns and rows are 0-based.

#include <cstdint>

#include "console/screen.h"

class RowWriter {
public:
    // Puts the screen's cursor on (column, row) when that cell is on the page.
    RowWriter(TextScreen& screen, int column, int row);

    // ch in the screen's current attribute, then on to the next column.
    void putCell(std::uint8_t ch);
    // The current attribute only, then on to the next column.
    void putAttr();
    // Cells from the writer's column to the page's right edge; 0 off the page.
    int room() const;

private:
    TextScreen& screen_;
    int column_;
    int row_;
};

// count cells of ch in the screen's current attribute from (column, row) on,
// as one block fill that leaves the cursor alone, cut at the page's edges.
void fillRow(TextScreen& screen, int column, int row, int count, std::uint8_t ch);
