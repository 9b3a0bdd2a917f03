#pragma once
// Code page 437, the PC's character set, as Unicode.

#include <cstdint>
#include <string>

#include "platform/display/capabilities.h"

namespace display {

char32_t cp437ToUnicode(std::uint8_t c);
// The CP437 byte for a code point, or -1 when the code page has none.
int unicodeToCp437(char32_t u);

void appendUtf8(std::string& out, char32_t u);

// Characters as the terminal is sent them in one charset: UTF-8; the byte
// itself, except those a terminal would take as controls (C0, DEL, C1), sent
// as '?'; or one column per cell, lines switching the terminal into the
// VT100 line-drawing set (Dec) and out of it again.
class GlyphWriter {
public:
    explicit GlyphWriter(Charset charset) : charset_(charset) {}
    void append(std::string& out, std::uint8_t c);
    // Back to ASCII, so whatever the terminal is sent next reads as text.
    void end(std::string& out);

private:
    Charset charset_;
    bool lineSet_ = false;
};

}  // namespace display
