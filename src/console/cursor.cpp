// The software cursor, and the hardware cursor that follows it while
// cursorFollows is set.

#include "console/screen.h"
#include "platform/pc/pc.h"

namespace {

constexpr std::uint8_t kSetCursorShape = 0x01;
constexpr std::uint8_t kSetCursorPosition = 0x02;
constexpr std::uint8_t kReadCursor = 0x03;

}  // namespace

// column - 1 and row - 1 wrap in 8 bits, so a 0 puts the cursor elsewhere on
// the page or past its end; the cell writes check the offset, not this.
void TextScreen::gotoXY(std::uint8_t column, std::uint8_t row) {
    const auto column0 = static_cast<std::uint8_t>(column - 1);
    const auto row0 = static_cast<std::uint8_t>(row - 1);
    cursor = static_cast<std::uint16_t>((row0 * columns + column0) * 2);
    setHardwareCursor(column0, row0);
}

void TextScreen::setHardwareCursor(std::uint8_t column0, std::uint8_t row0) {
    if (cursorFollows == 0) return;
    pc::Registers r;
    r.ah = kSetCursorPosition;
    r.bh = shownPage;
    r.dh = row0;
    r.dl = column0;
    pc::int10h(r);
}

void TextScreen::syncCursor() {
    const unsigned cell = cursor / 2u;
    setHardwareCursor(static_cast<std::uint8_t>(cell % columns), static_cast<std::uint8_t>(cell / columns));
}

std::uint16_t TextScreen::whereX() const { return static_cast<std::uint16_t>(cursor / 2u % columns + 1); }

std::uint16_t TextScreen::whereY() const { return static_cast<std::uint16_t>(cursor / 2u / columns + 1); }

void TextScreen::readHardwareCursor(CursorInfo& info) const {
    pc::Registers r;
    r.ah = kReadCursor;
    r.bh = shownPage;
    pc::int10h(r);
    info = CursorInfo{static_cast<std::uint8_t>(r.dl + 1), static_cast<std::uint8_t>(r.dh + 1), r.ch, r.cl};
}

void TextScreen::setCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
    pc::Registers r;
    r.ah = kSetCursorShape;
    r.ch = startLine;
    r.cl = endLine;
    pc::int10h(r);
}
