// Filling, saving and restoring rectangles of cells. A rectangle is cut to the
// page first, so a row never runs on into the next one or past the page, and
// a buffer holds the cut rectangle's rows packed: rectBytes of the cut
// rectangle, never more.

#include <algorithm>
#include <cstring>

#include "console/rect.h"
#include "console/screen.h"

CellRect clipToPage(CellRect r, std::uint16_t columns, std::uint16_t rows) {
    r.x2 = std::min(r.x2, columns);
    r.y2 = std::min(r.y2, rows);
    r.x1 = std::min(r.x1, r.x2);
    r.y1 = std::min(r.y1, r.y2);
    return r;
}

namespace {

std::uint8_t* cellAt(TextScreen& screen, std::uint16_t x, std::uint16_t y) {
    return screen.video + y * screen.rowBytes + x * 2;
}

std::uint16_t rowBytesOf(const CellRect& r) { return static_cast<std::uint16_t>((r.x2 - r.x1) * 2); }

}  // namespace

// The product wraps in 16 bits as the block sizes do; worked in 32 bits
// unsigned so that it can't overflow on the way.
std::uint16_t TextScreen::rectBytes(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
    const std::uint32_t width = static_cast<std::uint16_t>(x1 - x2);
    const std::uint32_t height = static_cast<std::uint16_t>(y1 - y2);
    return static_cast<std::uint16_t>(width * height * 2u);
}

void TextScreen::fillRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t ch) {
    const CellRect r = clipToPage({x1, y1, x2, y2}, columns, rows);
    for (std::uint16_t y = r.y1; y < r.y2; ++y) fillCells(cellAt(*this, r.x1, y), ch, rowBytesOf(r));
}

// A rectangle with no column on the page copies nothing, and its buffer may
// then be an empty one with no address at all: no copy is made from or to it.
void TextScreen::saveRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                          std::uint8_t* buffer) {
    const CellRect r = clipToPage({x1, y1, x2, y2}, columns, rows);
    if (rowBytesOf(r) == 0) return;
    for (std::uint16_t y = r.y1; y < r.y2; ++y, buffer += rowBytesOf(r)) {
        std::memcpy(buffer, cellAt(*this, r.x1, y), rowBytesOf(r));
    }
}

void TextScreen::restoreRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                             const std::uint8_t* buffer) {
    const CellRect r = clipToPage({x1, y1, x2, y2}, columns, rows);
    if (rowBytesOf(r) == 0) return;
    for (std::uint16_t y = r.y1; y < r.y2; ++y, buffer += rowBytesOf(r)) {
        std::memcpy(cellAt(*this, r.x1, y), buffer, rowBytesOf(r));
    }
}
