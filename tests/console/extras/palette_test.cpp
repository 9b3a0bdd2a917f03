/*
 * Checks the mapping between sixteen text colours and the registers of the DAC. setPalette and
 * getPalette carry a whole block, setDacColour and getDacColour a single register, and
 * registerColour reads the simulated DAC directly, so that a write is not judged by the matching
 * read alone. A last test covers the blink switches.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/screen.h"
#include "platform/pc/machine.h"

namespace {

PaletteEntry registerColour(int reg) {
    const pc::Rgb& rgb = pc::machine().dac().colour(reg);
    return {rgb.red, rgb.green, rgb.blue};
}

// Entry i holds (i, i + 16, i + 32), so every level tells where it came from.
PaletteBlock numberedBlock() {
    PaletteBlock block{};
    for (std::uint8_t i = 0; i < 16; ++i) {
        // The highest level is 15 + 32 = 47, within the DAC's six bits, so no value is cut on the
        // way.
        block.entries[i] = {i, static_cast<std::uint8_t>(i + 16), static_cast<std::uint8_t>(i + 32)};
    }
    return block;
}

TEST(Palette, SetPaletteWritesSeventeenRegistersInOrder) {
    std::vector<int> written;
    pc::machine().dac().watchWrites([&](std::uint8_t reg) { written.push_back(reg); });
    const PaletteBlock block = numberedBlock();
    TextScreen::setPalette(block);
    // Colours 0 to 7 go to the registers of the same number and 8 to 15 to 56 to 63, so colour 9
    // is in register 57. Colour 6 is written twice, to 6 and to 20, which makes seventeen writes.
    EXPECT_EQ(written, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 20, 56, 57, 58, 59, 60, 61, 62, 63}));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(registerColour(i), block.entries[i]) << i;
    EXPECT_EQ(registerColour(20), block.entries[6]);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(registerColour(48 + i), block.entries[i]) << i;
}

TEST(Palette, GetPaletteGivesBackWhatSetPaletteWrote) {
    const PaletteBlock block = numberedBlock();
    TextScreen::setPalette(block);
    PaletteBlock read{};
    TextScreen::getPalette(read);
    EXPECT_EQ(read.entries, block.entries);
}

TEST(Palette, ColourSixIsReadFromRegisterTwenty) {
    // setPalette puts the same levels in registers 6 and 20; different ones are needed here to see
    // which is read.
    TextScreen::setDacColour(6, {1, 2, 3});
    TextScreen::setDacColour(20, {4, 5, 6});
    PaletteBlock read{};
    TextScreen::getPalette(read);
    EXPECT_EQ(read.entries[6], (PaletteEntry{4, 5, 6}));
}

TEST(Palette, DacColourRoundTripOnAnyRegister) {
    // The last register, with the largest six-bit level in it.
    TextScreen::setDacColour(255, {63, 0, 17});
    EXPECT_EQ(registerColour(255), (PaletteEntry{63, 0, 17}));
    PaletteEntry rgb{};
    TextScreen::getDacColour(255, rgb);
    EXPECT_EQ(rgb, (PaletteEntry{63, 0, 17}));
}

TEST(Blink, EachSwitchCallsTheBiosAndRecordsTheSetting) {
    TextScreen screen;
    screen.disableBlink();
    EXPECT_FALSE(pc::machine().video().blink());
    EXPECT_EQ(screen.blinkOn, 0);
    screen.enableBlink();
    EXPECT_TRUE(pc::machine().video().blink());
    EXPECT_EQ(screen.blinkOn, 1);
}

}  // namespace
