#include "window/row_writer.h"

#include <algorithm>

// Columns only grow along a row, so once a writer leaves the page it stays
// off it, and while it is on the page the screen's cursor keeps step with it.
RowWriter::RowWriter(TextScreen& screen, int column, int row) : screen_(screen), column_(column), row_(row) {
    if (room() > 0) screen_.gotoXY(static_cast<std::uint8_t>(column + 1), static_cast<std::uint8_t>(row + 1));
}

void RowWriter::putCell(std::uint8_t ch) {
    if (room() > 0) screen_.putCell(ch);
    ++column_;
}

void RowWriter::putAttr() {
    if (room() > 0) screen_.putAttr();
    ++column_;
}

int RowWriter::room() const { return row_ < screen_.rows ? std::max(0, screen_.columns - column_) : 0; }

void fillRow(TextScreen& screen, int column, int row, int count, std::uint8_t ch) {
    const int cells = std::min(count, screen.columns - column);
    if (row >= screen.rows || cells <= 0) return;
    screen.fillCells(screen.video + row * screen.rowBytes + column * 2, ch, static_cast<std::uint16_t>(cells * 2));
}
