#pragma once
// Code page 437 drawn with what every terminal has, one column per cell.

#include <cstdint>

namespace display {

// The VT100 special-graphics character ('j' to 'x') that draws a box-drawing
// glyph, double lines as single ones; 0 for every other glyph.
char vt100Line(std::uint8_t c);

// The nearest ASCII character: '+', '-', '=', '|' for lines, '#', ':', '.'
// for blocks and shades, a letter for an accented one, an arrow as '^', 'v',
// '<' or '>', else '?'.
char asciiGlyph(std::uint8_t c);

}  // namespace display
