// Cell output and the current attribute. Whatever the cursor or the arguments,
// no write leaves the page being written or the block it lies in.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/screen.h"
#include "platform/pc/pc.h"

namespace {

constexpr std::uint16_t kVideoPages = 4;
constexpr std::uint16_t kPageSegmentStep = 0x100;

bool holdsCell(std::uint16_t offset, std::uint16_t pageBytes) { return offset + 2u <= pageBytes; }

// Bytes from p to the end of the area [begin, begin + size); 0 when p lies outside it.
std::uint32_t roomIn(const std::uint8_t* p, const std::uint8_t* begin, std::size_t size) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    if (begin == nullptr || at < start || at - start >= size) return 0;
    return static_cast<std::uint32_t>(size - (at - start));
}

}  // namespace

void TextScreen::putCell(std::uint8_t ch) {
    if (!holdsCell(cursor, pageBytes)) return;
    video[cursor] = ch;
    video[cursor + 1] = attr;
    cursor = static_cast<std::uint16_t>(cursor + 2);
}

void TextScreen::putAttr() {
    if (!holdsCell(cursor, pageBytes)) return;
    video[cursor + 1] = attr;
    cursor = static_cast<std::uint16_t>(cursor + 2);
}

std::uint32_t TextScreen::roomFrom(const std::uint8_t* p) const {
    for (std::uint16_t page = 0; page < kVideoPages; ++page) {
        const std::uint8_t* first = pc::farPointer(static_cast<std::uint16_t>(pc::kTextSegment + page * kPageSegmentStep), 0);
        if (const std::uint32_t room = roomIn(p, first, pageBytes)) return room;
    }
    for (const std::uint8_t* block : {regionBuffer.get(), rotateBuffer.get(), offscreenPage.get()}) {
        if (const std::uint32_t room = roomIn(p, block, pageBytes)) return room;
    }
    return roomIn(p, formatBuffer.get(), kFormatBufferBytes);
}

void TextScreen::fillCells(std::uint8_t* first, std::uint8_t ch, std::uint16_t byteCount) {
    const std::uint32_t bytes = std::min<std::uint32_t>(byteCount, roomFrom(first));
    for (std::uint32_t i = 0; i + 2 <= bytes; i += 2) {
        first[i] = ch;
        first[i + 1] = attr;
    }
}

void TextScreen::scrollUp(std::uint16_t lines) {
    // More lines than the page holds blank all of it instead of moving from beyond its end.
    const std::size_t shift = std::size_t{rowBytes} * std::min<std::uint16_t>(lines, rows);
    std::memmove(video, video + shift, pageBytes - shift);
    fillCells(video + pageBytes - shift, ' ', static_cast<std::uint16_t>(shift));
}

void TextScreen::setAttr(std::uint8_t a) { attr = a; }

void TextScreen::setColours(std::uint8_t background, std::uint8_t foreground) {
    attr = static_cast<std::uint8_t>((background << 4) + foreground);
}

void TextScreen::saveAttr() { savedAttr = attr; }

void TextScreen::restoreAttr() {
    attr = savedAttr;
    savedAttr = 0;
}
