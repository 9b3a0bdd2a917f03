/*
 * Checks how a text attribute byte becomes an SGR escape sequence. An attribute passes through
 * styleOf, which resolves blink and colours, and then through appendSgr, which writes either the
 * full style or just the difference from an earlier one. The tables compare the exact bytes for
 * sixteen colours, true colour and no colours. The last test pins down the two conversions beneath
 * them, palette level to eight bits and BIOS colour number to ANSI number.
 */
#include "platform/display/style.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using display::Colours;

// Passes no previous style, so appendSgr has to spell out blink, foreground and background in
// full.
std::string sgrOf(std::uint8_t attribute, bool blink, Colours colours,
                  const display::TextPalette& palette = display::defaultTextPalette()) {
    std::string out;
    display::appendSgr(out, nullptr, display::styleOf(attribute, blink, colours, palette), colours);
    return out;
}

TEST(Style, SixteenColoursSwapRedAndBlueAndSendBlackAsBlack) {
    struct Case {
        std::uint8_t attribute;
        bool blink;
        const char* sgr;
    };
    const Case cases[] = {
        {0x07, true, "\x1b[25;37;40m"},   // light grey on black, black explicit
        {0x1F, true, "\x1b[25;97;44m"},   // white on blue: blue is ANSI 4
        {0x4E, true, "\x1b[25;93;41m"},   // yellow on red
        {0x36, true, "\x1b[25;33;46m"},   // brown on cyan
        {0x58, true, "\x1b[25;90;45m"},   // dark grey on magenta
        {0x9C, true, "\x1b[5;91;44m"},    // bit 7 blinks over the dark background
        {0x9C, false, "\x1b[25;91;104m"}, // or brightens it
        {0xF0, false, "\x1b[25;30;107m"},
    };
    // For 1Fh the low nibble 15 gives 97 and the high nibble 1, blue, gives 44.
    for (const Case& c : cases) EXPECT_EQ(sgrOf(c.attribute, c.blink, Colours::Ansi16), c.sgr) << int{c.attribute};
}

TEST(Style, TrueColourTakesTheDacLevels) {
    EXPECT_EQ(sgrOf(0x1E, true, Colours::TrueColour), "\x1b[25;38;2;255;255;85;48;2;0;0;170m");
    EXPECT_EQ(sgrOf(0x06, true, Colours::TrueColour), "\x1b[25;38;2;170;85;0;48;2;0;0;0m");  // brown
    // Six-bit levels scale to eight bits: 21 becomes 85, 63 becomes 255 and 1 becomes 4. Attribute
    // 1Eh takes its foreground from entry 14 and its background from entry 1.
    display::TextPalette faded = display::defaultTextPalette();
    faded[1] = pc::Rgb{0, 0, 21};
    faded[14] = pc::Rgb{63, 0, 1};
    EXPECT_EQ(sgrOf(0x1E, true, Colours::TrueColour, faded), "\x1b[25;38;2;255;0;4;48;2;0;0;85m");
}

TEST(Style, OnlyChangedPartsAndNothingWithoutColours) {
    const auto style = [](std::uint8_t a) {
        return display::styleOf(a, true, Colours::Ansi16, display::defaultTextPalette());
    };
    struct Case {
        std::uint8_t from, to;
        const char* sgr;
    };
    const Case cases[] = {
        {0x07, 0x07, ""}, {0x07, 0x0F, "\x1b[97m"}, {0x07, 0x17, "\x1b[44m"},
        {0x07, 0x87, "\x1b[5m"}, {0x87, 0x1E, "\x1b[25;93;44m"},
    };
    // Going from 87h to 1Eh stops the blink (25), sets yellow (93) and blue behind it (44); equal
    // styles add nothing.
    for (const Case& c : cases) {
        std::string out;
        const display::Style from = style(c.from);
        display::appendSgr(out, &from, style(c.to), Colours::Ansi16);
        EXPECT_EQ(out, c.sgr) << int{c.from} << " " << int{c.to};
    }
    EXPECT_EQ(sgrOf(0x17, true, Colours::None), "") << "plain without colours: nothing";
}

TEST(Style, LevelsAndColourOrder) {
    EXPECT_EQ(display::eightBit(0), 0);
    EXPECT_EQ(display::eightBit(0x15), 85);
    EXPECT_EQ(display::eightBit(0x2A), 170);
    EXPECT_EQ(display::eightBit(0x3F), 255);
    // BIOS numbers hold blue in bit 0 and red in bit 2, ANSI the other way round. So 1 becomes 4
    // and 3 becomes 6, while 0, 2, 5 and 7 stay.
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(display::ansiColour(c), ansi[c]) << c;
}

}  // namespace
