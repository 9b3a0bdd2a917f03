#pragma once
// Code page 437, the PC's character set, as Unicode.

#include <cstdint>
#include <string>

namespace display {

char32_t cp437ToUnicode(std::uint8_t c);
// The CP437 byte for a code point, or -1 when the code page has none.
int unicodeToCp437(char32_t u);

void appendUtf8(std::string& out, char32_t u);

// The character as the terminal is sent it: UTF-8, or else the byte itself,
// except those a terminal would take as controls (C0, DEL, C1), sent as '?'.
void appendGlyph(std::string& out, std::uint8_t c, bool utf8);

}  // namespace display
