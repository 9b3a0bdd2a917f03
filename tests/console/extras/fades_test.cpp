/*
 * Checks the palette fades of TextScreen by recording what the emulated DAC holds after each whole
 * palette write. The fixture hooks the DAC's register writes and appends one snapshot, with its
 * tick, frame and clock time, to a list that each test then compares with the expected number of
 * steps, colours and pauses. A new fixture is built for each test, so the list starts empty there,
 * but a test that runs several fades has to clear it between them.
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

PaletteBlock uniformBlock(PaletteEntry rgb) {
    PaletteBlock block{};
    block.entries.fill(rgb);
    return block;
}

// What the DAC showed after each whole palette write (register 63 is the last
// one setPalette writes), and when.
struct PaletteWrite {
    PaletteEntry colour0;
    PaletteEntry colour1;
    PaletteEntry colour9;
    std::uint32_t tick;
    std::int64_t frame;
    pc::Nanos at;
};

class Fade : public testing::Test {
protected:
    void SetUp() override {
        pc::machine().dac().watchWrites([this](std::uint8_t reg) {
            // Registers written earlier in the pass are skipped, since a snapshot taken there
            // would mix new and old colours.
            if (reg != 63) return;
            pc::Timing& timing = pc::machine().timing();
            // In the 16-colour text palette colours 8 to 15 sit in DAC registers 56 to 63, so
            // colour 9 is read from register 57.
            writes.push_back({registerColour(0), registerColour(1), registerColour(57), timing.elapsedTicks(),
                              timing.elapsedFrames(), timing.clock().now()});
        });
    }

    std::vector<PaletteWrite> writes;
};

TEST_F(Fade, ToBlackMakesOneWritePerLevelOfTheHighestLevel) {
    struct Case {
        const char* name;
        PaletteEntry level;
        std::size_t writes;
    };
    const Case cases[] = {
        {"only levels 0 and 1", {1, 0, 1}, 1},
        {"already black", {0, 0, 0}, 1},
        {"highest level 42", {42, 7, 0}, 42},
        {"full intensity", {63, 63, 63}, 63},
    };
    for (const Case& c : cases) {
        writes.clear();
        TextScreen::fadeToBlack(uniformBlock(c.level), 0);
        // Stops the test on a wrong count, so back() below is never called on an empty list.
        ASSERT_EQ(writes.size(), c.writes) << c.name;
        EXPECT_EQ(writes.back().colour1, (PaletteEntry{0, 0, 0})) << c.name;
    }
}

TEST_F(Fade, ToBlackStepsEachLevelDownByOneAndBlacksColourZeroAtOnce) {
    PaletteBlock block = uniformBlock({42, 42, 42});
    // Lower than the other colours' 42, so colour 9 reaches black early and must stay at 0 while
    // the rest go on.
    block.entries[9] = {10, 20, 30};
    const PaletteBlock before = block;
    TextScreen::fadeToBlack(block, 0);
    ASSERT_EQ(writes.size(), 42u);
    EXPECT_EQ(writes[0].colour0, (PaletteEntry{0, 0, 0}));
    EXPECT_EQ(writes[0].colour9, (PaletteEntry{9, 19, 29}));
    // Write n leaves max(0, level - n): after 29 writes 10 and 20 have stopped at 0 and 30 is down
    // to 1.
    EXPECT_EQ(writes[28].colour9, (PaletteEntry{0, 0, 1})) << "the 29th write";
    for (std::size_t w = 29; w < writes.size(); ++w) EXPECT_EQ(writes[w].colour9, (PaletteEntry{0, 0, 0})) << w;
    EXPECT_EQ(block.entries, before.entries) << "the caller's block stays";
}

TEST_F(Fade, ToBlackWaitsForOneRetracePerWriteOnlyWhenAsked) {
    TextScreen::fadeToBlack(uniformBlock({5, 5, 5}), 0);
    ASSERT_EQ(writes.size(), 5u);
    for (const PaletteWrite& w : writes) EXPECT_EQ(w.at, writes[0].at) << "no pause between writes";

    writes.clear();
    TextScreen::fadeToBlack(uniformBlock({5, 5, 5}), 1);
    ASSERT_EQ(writes.size(), 5u);
    for (std::size_t w = 1; w < writes.size(); ++w) EXPECT_EQ(writes[w].frame, writes[w - 1].frame + 1) << w;
}

TEST_F(Fade, PaletteMakesOneWriteMoreThanTheLargestDifferenceEachFollowedByTheDelay) {
    struct Case {
        const char* name;
        PaletteEntry from, to;
        std::size_t writes;
    };
    const Case cases[] = {
        {"equal blocks", {20, 30, 40}, {20, 30, 40}, 1},
        {"black to white", {0, 0, 0}, {63, 63, 63}, 64},
        {"down and up at once", {10, 0, 63}, {0, 5, 60}, 11},
    };
    for (const Case& c : cases) {
        writes.clear();
        const std::uint32_t start = pc::machine().timing().elapsedTicks();
        TextScreen::fadePalette(uniformBlock(c.from), uniformBlock(c.to), 2);
        ASSERT_EQ(writes.size(), c.writes) << c.name;
        for (std::size_t w = 0; w < writes.size(); ++w) {
            // The first write comes before any delay, so write w falls 2 * w ticks after the
            // start. Black to white makes its 64th write at tick 126 and returns at 128.
            EXPECT_EQ(writes[w].tick - start, 2 * w) << c.name << " write " << w;
        }
        EXPECT_EQ(pc::machine().timing().elapsedTicks() - start, 2 * c.writes)
            << c.name << ": a delay after the last write too";
        EXPECT_EQ(writes.back().colour1, c.to) << c.name;
    }
}

TEST_F(Fade, PaletteStepsColoursOneToFifteenAndKeepsColourZeroOfFrom) {
    PaletteBlock from = uniformBlock({0, 0, 0});
    PaletteBlock to = uniformBlock({63, 63, 63});
    // Differs from colour 0 of from, so a fade that moved colour 0 would show. Its difference of
    // 30 is below the 63 of the others and leaves the count at 64.
    to.entries[0] = {30, 30, 30};
    const PaletteBlock fromBefore = from;
    const PaletteBlock toBefore = to;
    TextScreen::fadePalette(from, to, 0);
    ASSERT_EQ(writes.size(), 64u);
    EXPECT_EQ(writes[0].colour1, (PaletteEntry{1, 1, 1}));
    EXPECT_EQ(writes[0].colour9, (PaletteEntry{1, 1, 1}));
    for (const PaletteWrite& w : writes) EXPECT_EQ(w.colour0, (PaletteEntry{0, 0, 0}));
    EXPECT_EQ(from.entries, fromBefore.entries);
    EXPECT_EQ(to.entries, toBefore.entries);
}

}  // namespace
