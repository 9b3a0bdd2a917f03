/*
 * Draws the test page as character and attribute byte pairs, and turns command words into Options.
 * The showcase program fills text memory with it and capture_check a plain array, so both start
 * from the same bytes. fillPage needs room for 4000 bytes. It draws in layers, and later ones
 * overwrite earlier ones, so the blanking comes first and the window goes before the text inside
 * it.
 */
#include "showcase_page.h"

#include <cstdlib>
#include <cstring>

namespace showcase {
namespace {

void put(std::uint8_t* page, int row, int column, std::uint8_t ch, std::uint8_t attribute) {
    page[(row * 80 + column) * 2] = ch;
    page[(row * 80 + column) * 2 + 1] = attribute;
}

void text(std::uint8_t* page, int row, int column, std::string_view s, std::uint8_t attribute) {
    for (char c : s) put(page, row, column++, static_cast<std::uint8_t>(c), attribute);
}

// The edges are inclusive. The corner tests come last because a corner also matches both edge
// tests. The shadow takes one more column and row, so right + 1 and bottom + 1 must be on the
// page.
void window(std::uint8_t* page, int top, int left, int bottom, int right) {
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            std::uint8_t ch = ' ';
            if (r == top || r == bottom) ch = 0xCD;
            if (c == left || c == right) ch = 0xBA;
            if (r == top && c == left) ch = 0xC9;
            if (r == top && c == right) ch = 0xBB;
            if (r == bottom && c == left) ch = 0xC8;
            if (r == bottom && c == right) ch = 0xBC;
            put(page, r, c, ch, 0x1F);
        }
        // The shadow rewrites the character already there and changes only its attribute.
        put(page, r, right + 1, page[(r * 80 + right + 1) * 2], 0x08);
    }
    for (int c = left + 1; c <= right + 1; ++c) put(page, bottom + 1, c, page[((bottom + 1) * 80 + c) * 2], 0x08);
    // The title has 16 characters, so starting 7 left of the middle centres it: for columns 20 to
    // 60 it fills 33 to 48.
    text(page, top, left + (right - left) / 2 - 7, " dvpack display ", 0x1E);
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "palette") == 0) {
            options.palette = true;
        } else if (std::strcmp(argv[i], "bright") == 0) {
            options.bright = true;
        } else if (std::strcmp(argv[i], "hidecursor") == 0) {
            options.hideCursor = true;
        } else if (std::strcmp(argv[i], "keys") == 0 && i + 1 < argc) {
            // Takes the next word as the count; "keys" as the last word fails the test above and
            // is refused.
            options.keys = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return true;
}

void fillPage(std::uint8_t* page) {
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < 2000; ++i) put(page, i / 80, i % 80, ' ', 0x07);
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            put(page, r, c, static_cast<std::uint8_t>(r * 16 + c), 0x07);
            const auto attribute = static_cast<std::uint8_t>(r * 16 + c);
            // Each attribute colours three cells: 0x1E is in row 1, at columns 60 to 62.
            put(page, r, 18 + c * 3, static_cast<std::uint8_t>(hex[r]), attribute);
            put(page, r, 19 + c * 3, static_cast<std::uint8_t>(hex[c]), attribute);
            put(page, r, 20 + c * 3, ' ', attribute);
        }
    }
    text(page, 17, 0, "CP437 00-FF in 07", 0x07);
    text(page, 17, 18, "attributes 00-FF: background, foreground", 0x07);
    for (int r = 18; r < 24; ++r) text(page, r, 2, "\xB0\xB1\xB2\xDB\xDC\xDF\xFE \xDA\xC4\xBF \xB3\xC0\xC4\xD9", 0x03);
    window(page, 18, 20, 22, 60);
    text(page, 20, 24, "Bit 7 blinks: ", 0x1F);
    // 0x1E with bit 7 set, so the bright option changes this word's background instead of blinking
    // it.
    text(page, 20, 38, "blinking", 0x9E);
    text(page, 20, 47, "\x01\x02\x03\x04\x05\x06", 0x1A);
}

}  // namespace showcase
