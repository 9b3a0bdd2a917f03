// Drawing a window: the bare frame of the animations, and the whole window
// with its title and shadow. Every write goes through a RowWriter or fillRow,
// so a window reaching past the page's edge is cut there.

#include <algorithm>

#include "console/markup.h"
#include "window/row_writer.h"
#include "window/window.h"

namespace {

// The most title characters a top edge `width` = right - left wide can centre
// between its corners: width - 1 when even, width - 2 when odd.
int titleRoom(int width) { return width >= 2 ? width / 2 * 2 - 1 : 0; }

// Bytes of the title up to and including its cells-th visible character, so
// that a cut title keeps its codes and shows no more than that.
int titleBytes(const char* title, int cells) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(title);
    int i = 0;
    for (int counted = 0; counted < cells && bytes[i] != 0;) {
        if (markup::attributeCodeAt(bytes + i)) {
            i += markup::kAttributeCodeBytes;
        } else {
            ++counted;
            ++i;
        }
    }
    return i;
}

}  // namespace

void TextWindow::drawFrameAt(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
    if (x2 <= x1) return;
    frameRowAt(x1, x2, y1, kTopLeft);
    for (int row = y1 + 1; row < y2; ++row) frameRowAt(x1, x2, row, kLeftEdge);
    frameRowAt(x1, x2, y2, kBottomLeft);
}

// Windows narrower than 3 columns have no room for a title; their top edge
// still keeps both its corners.
void TextWindow::draw() {
    const int width = right - left;
    const int titleCells = std::min<int>(titleLength, titleRoom(width));
    const int pad = std::max(1, width / 2 - titleCells / 2);
    visible = 1;
    if (backgroundSaved == 0) saveBackground();
    TextScreen::waitRetrace();
    drawTopRow(pad, titleCells);
    for (int row = top + 1; row < bottom; ++row) drawSideRow(row);
    drawBottomRows();
    screen.syncCursor();
    backgroundSaved = 0;
}

void TextWindow::frameCell(RowWriter& row, FrameSlot slot) {
    screen.setAttr(frameAttrs[slot]);
    row.putCell(frameChars[slot]);
}

void TextWindow::frameCells(RowWriter& row, FrameSlot slot, int count) {
    screen.setAttr(frameAttrs[slot]);
    for (int i = 0; i < count; ++i) row.putCell(frameChars[slot]);
}

// The caller has set shadowAttr.
void TextWindow::shadowCells(RowWriter& row, int count) {
    for (int i = 0; i < count; ++i) {
        if (shadowKeepsText != 0) {
            row.putAttr();
        } else {
            row.putCell(shadowChar);
        }
    }
}

void TextWindow::frameRowAt(int x1, int x2, int row, FrameSlot first) {
    const auto middle = static_cast<FrameSlot>(first + 1);
    RowWriter head(screen, x1, row);
    frameCell(head, first);
    screen.setAttr(frameAttrs[middle]);
    fillRow(screen, x1 + 1, row, x2 - x1 - 1, frameChars[middle]);
    RowWriter tail(screen, x2, row);
    frameCell(tail, static_cast<FrameSlot>(first + 2));
}

// The title is printed as the argument of "%.*s", never as a format, and the
// edge after it resumes at the column its length gives, whatever it printed.
void TextWindow::drawTopRow(int pad, int titleCells) {
    RowWriter lead(screen, left, top);
    frameCell(lead, kTopLeft);
    frameCells(lead, kTopEdge, pad - 1);
    const int shown = std::min(titleCells, lead.room());
    if (shown > 0) screen.printMarkup("%.*s", titleBytes(title.get(), shown), title.get());
    const int resume = left + pad + titleCells;
    RowWriter trail(screen, resume, top);
    frameCells(trail, kTopEdge, right - resume);
    RowWriter corner(screen, right, top);
    frameCell(corner, kTopRight);
}

// The right-hand cell goes to column right even in a window one column wide,
// so that the shadow after it stays within the save rectangle.
RowWriter TextWindow::windowRow(int row, FrameSlot first) {
    RowWriter cells(screen, left, row);
    frameCell(cells, first);
    frameCells(cells, static_cast<FrameSlot>(first + 1), right - left - 1);
    RowWriter edge(screen, right, row);
    frameCell(edge, static_cast<FrameSlot>(first + 2));
    return edge;
}

void TextWindow::drawSideRow(int row) {
    RowWriter edge = windowRow(row, kLeftEdge);
    if (hasShadow == 0) return;
    screen.setAttr(shadowAttr);
    shadowCells(edge, 2);
}

// The bottom row, and with a shadow its last two cells and the shadow's row,
// in one attribute.
void TextWindow::drawBottomRows() {
    RowWriter edge = windowRow(bottom, kBottomLeft);
    if (hasShadow == 0) return;
    screen.setAttr(shadowAttr);
    shadowCells(edge, 2);
    RowWriter strip(screen, left + 2, bottom + 1);
    shadowCells(strip, right - left + 1);
}
