#pragma once
// How a cell's attribute looks on the terminal, and the SGR sequence that
// takes the terminal from one look to another.

#include <array>
#include <cstdint>
#include <string>

#include "platform/display/capabilities.h"
#include "platform/pc/dac.h"

namespace display {

// The 16 text colours as the DAC shows them now, 6-bit levels.
using TextPalette = std::array<pc::Rgb, 16>;

TextPalette textPalette(const pc::Dac& dac);
const TextPalette& defaultTextPalette();

// A cell's look as sent: SGR codes (16 colours) or packed 8-bit RGB (true
// colour), colours zero when none are sent; without colours, the terminal's
// own attributes stand for the colours that carry meaning.
struct Style {
    std::uint32_t foreground = 0;
    std::uint32_t background = 0;
    bool blink = false;
    bool reverse = false;
    bool bold = false;
    bool dim = false;
    bool operator==(const Style&) const = default;
};

// With `blink` set, attribute bit 7 blinks over the dark background;
// otherwise it brightens the background. Without colours: a light grey or
// bright background is reverse video, dark grey text dim, bright text bold.
Style styleOf(std::uint8_t attribute, bool blink, Colours colours, const TextPalette& palette);

// The terminal's palette index that shows BIOS colour c: red and blue swap.
int ansiColour(int c);

// 6-bit DAC level to 8 bits.
int eightBit(int level);

// "\e[...m" with only the parts of `to` that differ from `from` (all of them
// when `from` is unknown, but for a plain look without colours); empty when
// nothing differs.
void appendSgr(std::string& out, const Style* from, const Style& to, Colours colours);

}  // namespace display
