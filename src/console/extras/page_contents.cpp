// Whole-page operations on the page being written: scrolling down, clearing
// and reading one byte.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/screen.h"

// The rows above the moved contents keep what they showed. More rows than the
// page holds move nothing rather than reaching past its end.
void TextScreen::scrollDown(std::uint16_t n) {
    const std::size_t shift = std::size_t{rowBytes} * std::min<std::uint16_t>(n, rows);
    std::memmove(video + shift, video, pageBytes - shift);
}

void TextScreen::clearScreen() {
    fillCells(video, ' ', pageBytes);
    gotoXY(1, 1);
}

// No byte of the page lies at or past its end: such offsets read 0.
std::uint8_t TextScreen::pageByte(std::uint16_t offset) const { return offset < pageBytes ? video[offset] : 0; }
