/*
 * Drives the emulated palette through its ports and checks what comes back. A test writes an index
 * port to choose a register, then passes red, green and blue in turn through the single data port.
 * The register and the colour reached are state held by the machine, so the order of port accesses
 * is part of each check.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

namespace {

// Each inPort call moves on to the next level, so the reads are separate statements in red, green,
// blue order after the index is set.
pc::Rgb readRegister(std::uint8_t index) {
    pc::outPort(pc::kDacReadIndexPort, index);
    pc::Rgb rgb;
    rgb.red = pc::inPort(pc::kDacDataPort);
    rgb.green = pc::inPort(pc::kDacDataPort);
    rgb.blue = pc::inPort(pc::kDacDataPort);
    return rgb;
}

TEST(Dac, DefaultTextColours) {
    const std::array<pc::Rgb, 16> expected = {{
        {0, 0, 0}, {0, 0, 0x2A}, {0, 0x2A, 0}, {0, 0x2A, 0x2A},
        {0x2A, 0, 0}, {0x2A, 0, 0x2A}, {0x2A, 0x15, 0}, {0x2A, 0x2A, 0x2A},
        {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
        {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
    }};
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(readRegister(static_cast<std::uint8_t>(pc::textColourRegister(c))), expected[c]) << c;
    }
}

TEST(Dac, WriteAdvancesTheIndexAfterEachBlueAndReadsBack) {
    pc::outPort(pc::kDacWriteIndexPort, 56);
    for (std::uint8_t level : {1, 2, 3, 4, 5, 6}) pc::outPort(pc::kDacDataPort, level);
    EXPECT_EQ(readRegister(56), (pc::Rgb{1, 2, 3}));
    EXPECT_EQ(readRegister(57), (pc::Rgb{4, 5, 6}));
}

TEST(Dac, ReadAdvancesTooAndANewIndexRestartsAtRed) {
    pc::outPort(pc::kDacWriteIndexPort, 255);
    // 7, 8 and 9 fill register 255 and 10 becomes the red of register 0, readable at once although
    // no green or blue follows.
    for (std::uint8_t level : {7, 8, 9, 10}) pc::outPort(pc::kDacDataPort, level);
    EXPECT_EQ(readRegister(255), (pc::Rgb{7, 8, 9}));
    EXPECT_EQ(readRegister(0), (pc::Rgb{10, 0, 0})) << "the index wraps to register 0";
    pc::outPort(pc::kDacReadIndexPort, 1);
    pc::inPort(pc::kDacDataPort);
    pc::outPort(pc::kDacReadIndexPort, 2);
    EXPECT_EQ(pc::inPort(pc::kDacDataPort), 0) << "register 2 starts with red";
}

TEST(Dac, LevelsKeepSixBits) {
    pc::outPort(pc::kDacWriteIndexPort, 9);
    // The top two bits are dropped, not clamped: 0x40 gives 0, while 0x7F and 0xFF both give 0x3F.
    for (std::uint8_t level : {0x40, 0x7F, 0xFF}) pc::outPort(pc::kDacDataPort, level);
    EXPECT_EQ(readRegister(9), (pc::Rgb{0, 0x3F, 0x3F}));
}

TEST(Dac, WatcherHearsEachRegisterOnceItsBlueIsWritten) {
    std::vector<int> heard;
    pc::machine().dac().watchWrites([&](std::uint8_t reg) { heard.push_back(reg); });
    pc::outPort(pc::kDacWriteIndexPort, 20);
    for (std::uint8_t level : {1, 2}) pc::outPort(pc::kDacDataPort, level);
    EXPECT_TRUE(heard.empty()) << "red and green alone complete nothing";
    for (std::uint8_t level : {3, 4, 5, 6}) pc::outPort(pc::kDacDataPort, level);
    EXPECT_EQ(heard, (std::vector<int>{20, 21}));
    readRegister(20);
    EXPECT_EQ(heard.size(), 2u) << "reads are not writes";
    // The watcher writes into the local vector, so it has to be gone before heard is.
    pc::machine().reset(pc::ClockKind::Virtual);
    pc::outPort(pc::kDacWriteIndexPort, 0);
    for (std::uint8_t level : {1, 2, 3}) pc::outPort(pc::kDacDataPort, level);
    EXPECT_EQ(heard.size(), 2u) << "a reset machine has no watcher";
}

}  // namespace
