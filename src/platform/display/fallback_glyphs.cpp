#include "platform/display/fallback_glyphs.h"

#include <string_view>

namespace display {
namespace {

// B0h to DFh: shades, lines and blocks. A blank is a glyph the VT100 set is
// not used for.
constexpr std::string_view kVt100Lines =
    "   xuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl     ";

constexpr std::string_view kAsciiLines =
    ".:#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####";

// 00h to 1Fh, the display's glyphs for the control codes: arrows and bullets.
constexpr std::string_view kAsciiControls =
    " \?\?\?\?\?\?*\?o\?\?\?\?\?\?"
    "><\?!\?\?-\?^v><\?\?^v";

// 80h to AFh, then E0h to FFh.
constexpr std::string_view kAsciiLetters =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao\?--\?\?!<>";
constexpr std::string_view kAsciiSymbols =
    "aB\?\?\?\?u\?\?\?\?d\?\?e\?"
    "=\?><\?\?/~o..vn2# ";

}  // namespace

char vt100Line(std::uint8_t c) {
    if (c < 0xB0 || c > 0xDF) return 0;
    const char line = kVt100Lines[c - 0xB0];
    return line == ' ' ? 0 : line;
}

char asciiGlyph(std::uint8_t c) {
    if (c < 0x20) return kAsciiControls[c];
    if (c == 0x7F) return '?';
    if (c < 0x80) return static_cast<char>(c);
    if (c < 0xB0) return kAsciiLetters[c - 0x80];
    if (c < 0xE0) return kAsciiLines[c - 0xB0];
    return kAsciiSymbols[c - 0xE0];
}

}  // namespace display
