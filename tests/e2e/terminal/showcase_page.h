#pragma once
// The page the terminal test program shows: the 256 CP437 glyphs, the 256
// attributes and a small framed window, and what it sets besides.

#include <cstdint>
#include <string_view>

namespace showcase {

struct Options {
    bool palette = false;     // text colour 5 (magenta) made orange through the DAC
    bool bright = false;      // attribute bit 7 brightens the background
    bool hideCursor = false;  // cursor shape 3, 0
    int keys = 0;             // keystrokes to read and echo before ending
};

// Options from the words after the control directory; false on an unknown one.
bool parseOptions(int argc, char** argv, Options& options);

void fillPage(std::uint8_t* page);

inline constexpr int kCursorRow = 21;  // 0-based
inline constexpr int kCursorColumn = 39;
inline constexpr std::uint8_t kOrange[3] = {0x3F, 0x20, 0x00};

}  // namespace showcase
