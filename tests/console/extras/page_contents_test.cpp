/*
 * Checks the operations that work on a whole text page: scrolling down, clearing and reading
 * single bytes. Rows are marked first, so that the letter and attribute of a row tell which row it
 * was before. The last test repeats the operations on pages that are not on display and expects
 * the displayed one to keep its marks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/screen.h"
#include "console/page_view.h"
#include "platform/pc/machine.h"

namespace {

using namespace page_view;

TEST(ScrollDown, MovesTheRowsDownAndLeavesTheTopRowsAsTheyWere) {
    struct Case {
        std::uint16_t n;
        int movedTo;  // the first row that shows former row 1; 1 when nothing moves
    };
    // With n = 3, rows 1 to 3 stay and row 4 shows the former row 1, down to row 25 showing row
    // 22. 24 still moves one row; from 25 on nothing would be left to move, and the page stays.
    const Case cases[] = {{0, 1}, {1, 2}, {3, 4}, {24, 25}, {25, 1}, {26, 1}, {0xFFFF, 1}};
    for (const Case& c : cases) {
        pc::machine().reset(pc::ClockKind::Virtual);
        // This comes before the TextScreen is made, because a new one starts at the hardware
        // cursor; the offset expected below is (6 * 80 + 5) * 2 = 970.
        setHardwareCursor(6, 7);
        markRows();
        TextScreen screen;
        screen.scrollDown(c.n);
        for (int r = 1; r < c.movedTo; ++r) EXPECT_TRUE(rowIsMark(r, r)) << "n " << c.n << " row " << r;
        for (int r = c.movedTo; r <= 25; ++r) {
            EXPECT_TRUE(rowIsMark(r, r - c.movedTo + 1)) << "n " << c.n << " row " << r;
        }
        EXPECT_EQ(screen.cursor, (6 * 80 + 5) * 2) << c.n;
        EXPECT_EQ(hardwareCursor(), (Position{6, 7})) << c.n;
    }
}

TEST(ClearScreen, BlanksEveryCellInTheCurrentAttributeAndHomesTheCursor) {
    markRows();
    // A page uses 4000 of its 4096 bytes; these are the 96 left over, copied before the clearing.
    const std::vector<std::uint8_t> gap(cellAt(1, 26), cellAt(1, 26) + 96);
    TextScreen screen;
    screen.gotoXY(40, 20);
    screen.setAttr(0x1F);
    screen.clearScreen();
    for (int r = 1; r <= 25; ++r) EXPECT_TRUE(rowIs(r, ' ', 0x1F)) << r;
    EXPECT_EQ(std::vector<std::uint8_t>(cellAt(1, 26), cellAt(1, 26) + 96), gap) << "nothing past the page";
    EXPECT_EQ(screen.cursor, 0);
    EXPECT_EQ(hardwareCursor(), (Position{1, 1}));
}

TEST(PageByte, ReadsCharactersAtEvenAndAttributesAtOddOffsets) {
    struct Case {
        std::uint16_t offset;
        std::uint8_t expected;
    };
    cellAt(1, 1)[0] = 'Q';
    cellAt(1, 1)[1] = 0x4E;
    cellAt(80, 25)[0] = 'z';
    cellAt(80, 25)[1] = 0x71;
    // A nonzero byte here shows that offset 4000 gives 0 because it is out of range, not because
    // memory happens to hold 0.
    cellAt(1, 26)[0] = 'x';  // in the gap after the page
    const Case cases[] = {{0, 'Q'}, {1, 0x4E}, {3998, 'z'}, {3999, 0x71}, {4000, 0}, {0xFFFF, 0}};
    const TextScreen screen;
    for (const Case& c : cases) EXPECT_EQ(screen.pageByte(c.offset), c.expected) << c.offset;
}

// The whole-page operations follow the write page: the page on display stays.
TEST(PageContents, WorkOnThePageBeingWritten) {
    // Page 2 is in video memory and page 4 is the offscreen buffer, so both kinds of target are
    // covered.
    for (const std::uint8_t page : {2, 4}) {
        pc::machine().reset(pc::ClockKind::Virtual);
        markRows();
        TextScreen screen;
        screen.selectWritePage(page, 0);
        screen.setAttr(0x2A);
        screen.clearScreen();
        screen.gotoXY(1, 1);
        screen.putCell('m');
        screen.scrollDown(2);
        EXPECT_EQ(screen.pageByte(0), 'm') << int{page} << ": the top rows keep what they showed";
        EXPECT_EQ(screen.pageByte(2), ' ') << int{page};
        // Row 1 moved down by two rows of 160 bytes, so the 'm' from offset 0 is now at 320 as
        // well.
        EXPECT_EQ(screen.pageByte(2 * 160), 'm') << int{page};
        EXPECT_EQ(screen.pageByte(2 * 160 + 1), 0x2A) << int{page};
        for (int r = 1; r <= 25; ++r) EXPECT_TRUE(rowIsMark(r, r)) << int{page} << " row " << r;
    }
}

}  // namespace
