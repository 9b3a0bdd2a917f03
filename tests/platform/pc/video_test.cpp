/*
 * Checks the emulated text video memory and the BIOS video calls. Memory is reached through
 * segment and offset; the calls go through call10, and their effect is read back either by another
 * call or from the machine's video state. Settings last from one call to the next, so the order of
 * calls within a test matters.
 */
#include <gtest/gtest.h>

#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

namespace {

// Takes its argument by value so that a braced list can be passed; designators must follow the
// member order of Registers, hence low bytes before high.
pc::Registers call10(pc::Registers r) {
    pc::int10h(r);
    return r;
}

TEST(VideoMemory, EveryCellOfEveryPageStartsAsASpaceInAttribute07) {
    for (int p = 0; p < 4; ++p) {
        const std::uint8_t* page = pc::farPointer(static_cast<std::uint16_t>(0xB800 + 0x100 * p), 0);
        ASSERT_NE(page, nullptr);
        // 80 by 25 cells of two bytes make 4000; the page's other 96 bytes are not looked at.
        for (int i = 0; i < 4000; i += 2) {
            ASSERT_EQ(page[i], 0x20);
            ASSERT_EQ(page[i + 1], 0x07);
        }
    }
}

TEST(VideoMemory, PagesLie1000hBytesApartAndNothingLiesOutside) {
    EXPECT_EQ(pc::farPointer(0xB900, 0), pc::farPointer(0xB800, 0x1000));
    EXPECT_EQ(pc::farPointer(0xBB00, 0), pc::machine().video().page(3));
    // 0xB7FF:0x000F is 0xB7FFF, one byte below the first page; 0xBC00:0 is one byte past the last.
    EXPECT_EQ(pc::farPointer(0xB7FF, 0x000F), nullptr);
    EXPECT_EQ(pc::farPointer(0xBC00, 0), nullptr);
    EXPECT_NE(pc::farPointer(0xBB00, 0x0FFF), nullptr);
}

TEST(VideoBios, CursorPositionIsKeptPerPage) {
    call10({.ah = 0x02, .bh = 1, .dl = 9, .dh = 4});
    const pc::Registers page1 = call10({.ah = 0x03, .bh = 1});
    EXPECT_EQ(page1.dh, 4);
    EXPECT_EQ(page1.dl, 9);
    const pc::Registers page0 = call10({.ah = 0x03, .bh = 0});
    EXPECT_EQ(page0.dh, 0);
    EXPECT_EQ(page0.dl, 0);
}

TEST(VideoBios, CursorShapeStartsAt6To7AndIsSetAsGiven) {
    pc::Registers r = call10({.ah = 0x03});
    EXPECT_EQ(r.ch, 6);
    EXPECT_EQ(r.cl, 7);
    call10({.ah = 0x01, .cl = 0, .ch = 3});
    r = call10({.ah = 0x03});
    EXPECT_EQ(r.ch, 3);
    EXPECT_EQ(r.cl, 0);
}

TEST(VideoBios, SelectPageTakesZeroToThreeOnly) {
    call10({.al = 2, .ah = 0x05});
    EXPECT_EQ(pc::machine().video().shownPage(), 2);
    call10({.al = 4, .ah = 0x05});
    EXPECT_EQ(pc::machine().video().shownPage(), 2);
}

TEST(VideoBios, BlinkSwitch) {
    EXPECT_TRUE(pc::machine().video().blink());
    call10({.al = 0x03, .ah = 0x10, .bl = 0});
    EXPECT_FALSE(pc::machine().video().blink());
    call10({.al = 0x03, .ah = 0x10, .bl = 1});
    EXPECT_TRUE(pc::machine().video().blink());
}

}  // namespace
