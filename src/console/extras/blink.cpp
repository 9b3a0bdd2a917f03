// Attribute bit 7: blinking text or bright backgrounds, switched through the
// video BIOS.

#include <cstdint>

#include "console/screen.h"
#include "platform/pc/pc.h"

namespace {

constexpr std::uint8_t kPaletteServices = 0x10;
constexpr std::uint8_t kToggleBlinking = 0x03;

void setBlinking(std::uint8_t on) {
    pc::Registers r;
    r.ah = kPaletteServices;
    r.al = kToggleBlinking;
    r.bl = on;
    pc::int10h(r);
}

}  // namespace

void TextScreen::disableBlink() {
    setBlinking(0);
    blinkOn = 0;
}

void TextScreen::enableBlink() {
    setBlinking(1);
    blinkOn = 1;
}
