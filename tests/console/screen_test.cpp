/*
 * Pins down the state of a TextScreen and its basic cell operations. A screen takes its cursor and
 * attribute from the machine when it is built or restarted, so tests prepare the hardware cursor
 * and the cell beneath it first. After that the screen keeps a byte offset of its own, which
 * gotoXY and syncCursor pass on to the hardware while cursorFollows is set. Offset 4000, just past
 * the last cell, is a valid resting place where cell writes do nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "console/screen.h"
#include "page_view.h"
#include "platform/pc/pc.h"

namespace {

using namespace page_view;

static_assert(!std::is_copy_constructible_v<TextScreen> && !std::is_copy_assignable_v<TextScreen>,
              "a copy would own the same blocks twice");

TEST(TextScreenConstruction, StartsAtTheHardwareCursorWithTheAttributeBeneathIt) {
    setHardwareCursor(10, 5);
    cellAt(10, 5)[1] = 0x1E;
    TextScreen screen;
    // Column 10 of row 5 is ((5 - 1) * 80 + 9) * 2 = 658.
    EXPECT_EQ(screen.cursor, 658);
    EXPECT_EQ(screen.attr, 0x1E);
    EXPECT_EQ(hardwareCursor(), (Position{10, 5}));
}

TEST(TextScreenConstruction, SetsTheFieldsAndTouchesNothingOnTheScreen) {
    markRows();
    TextScreen screen;
    EXPECT_EQ(screen.video, pc::farPointer(0xB800, 0));
    EXPECT_EQ(screen.columns, 80);
    EXPECT_EQ(screen.rows, 25);
    EXPECT_EQ(screen.rowBytes, 160);
    EXPECT_EQ(screen.pageBytes, 4000);
    EXPECT_EQ(screen.pageCursors, (std::array<std::uint16_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(screen.cursorFollows, 1);
    EXPECT_EQ(screen.pageCursorsInUse, 1);
    EXPECT_EQ(screen.writePage, 0);
    EXPECT_EQ(screen.shownPage, 0);
    EXPECT_EQ(screen.savedCursor, 0);
    EXPECT_EQ(screen.savedAttr, 0);
    EXPECT_EQ(screen.blinkOn, 0);
    EXPECT_NE(screen.regionBuffer, nullptr);
    EXPECT_NE(screen.rotateBuffer, nullptr);
    EXPECT_NE(screen.formatBuffer, nullptr);
    EXPECT_NE(screen.offscreenPage, nullptr);
    // The marks prove that building neither clears nor scrolls the page.
    for (int r = 1; r <= 25; ++r) EXPECT_TRUE(rowIsMark(r, r)) << r;
}

TEST(TextScreenConstruction, AHardwareCursorBelowThePageGivesLightGreyOnBlack) {
    setHardwareCursor(1, 26);
    TextScreen screen;
    // Row 26 gives offset 4000, where the page has no cell to take an attribute from, so 0x07
    // stands in.
    EXPECT_EQ(screen.cursor, 4000);
    EXPECT_EQ(screen.attr, 0x07);
}

// Every field a test or a fuzz case may have changed, and the blocks' bytes.
TEST(TextScreenRestart, PutsBackWhatBuildingGivesOnTheMachineAsItStands) {
    TextScreen screen;
    // Leaves the screen writing to its own block, so restart has to point video back at page 0 as
    // well.
    screen.video = screen.offscreenPage.get();
    screen.writePage = 4;
    screen.pageCursorsInUse = 0;
    screen.cursorFollows = 0;
    screen.cursor = 3998;
    screen.attr = 0x4E;
    screen.pageCursors = {2, 4, 6, 8};
    screen.savedCursor = 12;
    screen.savedAttr = 0x1F;
    screen.blinkOn = 1;
    screen.shownPage = 3;
    screen.regionBuffer[7] = 1;
    // The last byte of the block, to show that clearing reaches its end. The same goes for index
    // 999 of the format buffer.
    screen.rotateBuffer[3999] = 1;
    screen.formatBuffer[999] = 1;
    screen.offscreenPage[0] = 1;
    // Must precede restart, which reads the cursor and the attribute from here.
    setHardwareCursor(10, 5);
    cellAt(10, 5)[1] = 0x1E;

    screen.restart();
    // Built after restart on the same machine, so both start from the same cursor and cell.
    const TextScreen built;
    EXPECT_EQ(screen.cursor, built.cursor);
    EXPECT_EQ(screen.attr, built.attr);
    EXPECT_EQ(screen.pageCursors, built.pageCursors);
    EXPECT_EQ(screen.cursorFollows, built.cursorFollows);
    EXPECT_EQ(screen.savedCursor, built.savedCursor);
    EXPECT_EQ(screen.savedAttr, built.savedAttr);
    EXPECT_EQ(screen.blinkOn, built.blinkOn);
    EXPECT_EQ(screen.pageCursorsInUse, built.pageCursorsInUse);
    EXPECT_EQ(screen.writePage, built.writePage);
    EXPECT_EQ(screen.shownPage, built.shownPage);
    EXPECT_EQ(screen.video, built.video);
    // Fixed values as well, in case restart and the constructor were wrong in the same way.
    EXPECT_EQ(screen.cursor, 658);
    EXPECT_EQ(screen.attr, 0x1E);
    for (int i = 0; i < 4000; ++i) {
        // The bytes are joined with OR, so the result is 0 only if all three are.
        ASSERT_EQ(screen.regionBuffer[i] | screen.rotateBuffer[i] | screen.offscreenPage[i], 0) << i;
    }
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(screen.formatBuffer[i], 0) << i;
}

TEST(ResetConsole, PutsTheMachineAndGScreenBackToTheirStart) {
    // Also moves the hardware cursor. A screen restarted before the machine is reset would take
    // its position from here and not start at 0.
    g_screen.gotoXY(40, 12);
    g_screen.attr = 0x4E;
    g_screen.video = pc::farPointer(0xBA00, 0);
    g_screen.writePage = 2;
    g_screen.cursorFollows = 0;
    cellAt(1, 1)[0] = 'X';
    pc::machine().keyboard().push(0x1E61);

    resetConsole();
    EXPECT_EQ(g_screen.cursor, 0);
    EXPECT_EQ(g_screen.attr, 0x07);
    EXPECT_EQ(g_screen.writePage, 0);
    EXPECT_EQ(g_screen.cursorFollows, 1);
    EXPECT_EQ(g_screen.video, pc::farPointer(0xB800, 0));
    EXPECT_EQ(charAt(1, 1), ' ');
    EXPECT_FALSE(pc::machine().keyboard().waiting());
    EXPECT_EQ(hardwareCursor(), (Position{1, 1}));
}

TEST(TextScreenDestruction, LeavesScreenCursorAndShapeAlone) {
    markRows();
    {
        TextScreen screen;
        screen.gotoXY(7, 3);
        TextScreen::setCursorShape(3, 0);
    }
    // Checked after the inner block has ended, when the destructor has run.
    for (int r = 1; r <= 25; ++r) EXPECT_TRUE(rowIsMark(r, r)) << r;
    EXPECT_EQ(hardwareCursor(), (Position{7, 3}));
    EXPECT_EQ(pc::machine().video().cursorStart(), 3);
    EXPECT_EQ(pc::machine().video().cursorEnd(), 0);
}

TEST(TextScreenCursor, GotoXYOffsetsAndWhereXY) {
    struct Case {
        std::uint8_t column, row;
        std::uint16_t offset;
        std::uint16_t x, y;
    };
    const Case cases[] = {
        {1, 1, 0, 1, 1}, {80, 25, 3998, 80, 25}, {1, 26, 4000, 1, 26}, {10, 5, 658, 10, 5}, {80, 1, 158, 80, 1},
    };
    TextScreen screen;
    for (const Case& c : cases) {
        screen.gotoXY(c.column, c.row);
        EXPECT_EQ(screen.cursor, c.offset) << int{c.column} << "," << int{c.row};
        EXPECT_EQ(screen.whereX(), c.x) << c.offset;
        EXPECT_EQ(screen.whereY(), c.y) << c.offset;
        EXPECT_EQ(hardwareCursor(), (Position{c.x, c.y})) << c.offset;
    }
}

TEST(TextScreenCursor, HardwareCursorFollowsOnlyWhenCursorFollowsIsSet) {
    TextScreen screen;
    screen.cursorFollows = 0;
    screen.gotoXY(20, 10);
    EXPECT_EQ(screen.cursor, (9 * 80 + 19) * 2);
    screen.cursor = 2;
    screen.syncCursor();
    // syncCursor obeys the flag too, so neither the jump nor the direct change of cursor has
    // reached the hardware.
    EXPECT_EQ(hardwareCursor(), (Position{1, 1}));

    screen.cursorFollows = 1;
    screen.syncCursor();
    // Setting the flag sends nothing by itself in this test; the sync afterwards passes on offset
    // 2, which is column 2.
    EXPECT_EQ(hardwareCursor(), (Position{2, 1}));
    screen.gotoXY(20, 10);
    EXPECT_EQ(hardwareCursor(), (Position{20, 10}));
}

TEST(TextScreenCursor, SyncAtThePastTheEndOffsetPutsTheHardwareCursorBelowTheLastRow) {
    TextScreen screen;
    screen.cursor = 4000;
    screen.syncCursor();
    EXPECT_EQ(hardwareCursor(), (Position{1, 26}));
}

TEST(TextScreenCursor, ReadHardwareCursorAndSetCursorShape) {
    setHardwareCursor(33, 12);
    TextScreen::setCursorShape(1, 8);
    TextScreen screen;
    CursorInfo info{};
    screen.readHardwareCursor(info);
    // Column and row come back 1-based, as gotoXY takes them. The shape set before the screen was
    // built is still in place.
    EXPECT_EQ(info.column, 33);
    EXPECT_EQ(info.row, 12);
    EXPECT_EQ(info.startLine, 1);
    EXPECT_EQ(info.endLine, 8);
}

TEST(TextScreenCells, PutCellWritesCharacterAndAttributeAndRunsOnToTheNextRow) {
    TextScreen screen;
    screen.gotoXY(80, 1);
    screen.setAttr(0x4E);
    // Goes to offset 158, the last cell of row 1. The next one lands at 160, the start of row 2,
    // without any special step, and leaves the cursor at 162.
    screen.putCell('x');
    screen.putCell('y');
    EXPECT_EQ(charAt(80, 1), 'x');
    EXPECT_EQ(attrAt(80, 1), 0x4E);
    EXPECT_EQ(charAt(1, 2), 'y');
    EXPECT_EQ(screen.cursor, 162);
    EXPECT_EQ(hardwareCursor(), (Position{80, 1})) << "cell writes leave the hardware cursor";
}

TEST(TextScreenCells, LastCellLeavesTheCursorPastTheEndWhereNothingMoreIsWritten) {
    TextScreen screen;
    screen.gotoXY(80, 25);
    screen.putCell('z');
    EXPECT_EQ(charAt(80, 25), 'z');
    EXPECT_EQ(screen.cursor, 4000);
    EXPECT_EQ(screen.whereX(), 1);
    EXPECT_EQ(screen.whereY(), 26);

    // The 96 bytes between the end of page 0 and the start of page 1 at 4096.
    const std::vector<std::uint8_t> beyond(pc::farPointer(0xB800, 4000), pc::farPointer(0xB800, 4096));
    screen.putCell('!');
    screen.putAttr();
    // Offset 199 * 160 = 31840 still fits in 16 bits but lies far beyond the page, so the write
    // must be dropped and not wrapped round to the top.
    screen.gotoXY(1, 200);
    screen.putCell('!');
    EXPECT_EQ(std::vector<std::uint8_t>(pc::farPointer(0xB800, 4000), pc::farPointer(0xB800, 4096)), beyond);
    EXPECT_EQ(charAt(1, 1), ' ');
}

TEST(TextScreenCells, PutAttrRecoloursAndKeepsTheCharacter) {
    TextScreen screen;
    cellAt(3, 2)[0] = 'Q';
    screen.gotoXY(3, 2);
    screen.setAttr(0x08);
    screen.putAttr();
    EXPECT_EQ(charAt(3, 2), 'Q');
    EXPECT_EQ(attrAt(3, 2), 0x08);
    EXPECT_EQ(screen.cursor, 166);
}

TEST(TextScreenCells, FillCellsWritesWholeCellsAndKeepsTheCursor) {
    struct Case {
        std::uint16_t byteCount;
        int cells;
    };
    for (const Case c : {Case{7, 3}, Case{0, 0}, Case{1, 0}, Case{160, 80}}) {
        pc::machine().reset(pc::ClockKind::Virtual);
        TextScreen screen;
        screen.setAttr(0x1F);
        // Starts at column 2, so that a cell written before the start shows in column 1. Of 7
        // bytes 3 whole cells are filled and the odd byte is left alone.
        screen.fillCells(screen.video + 2, '#', c.byteCount);
        EXPECT_EQ(charAt(1, 1), ' ') << c.byteCount;
        EXPECT_EQ(textAt(2, 1, c.cells), std::string(c.cells, '#')) << c.byteCount;
        // The last filled cell, or the untouched column 1 when there was none. For 160 bytes
        // column 81 is column 1 of row 2, since cellAt simply counts on.
        EXPECT_EQ(attrAt(1 + c.cells, 1), c.cells ? 0x1F : 0x07) << c.byteCount;
        EXPECT_EQ(charAt(2 + c.cells, 1), ' ') << c.byteCount;
        EXPECT_EQ(screen.cursor, 0);
    }
}

// A run that would leave its page or block stops at that end.
TEST(TextScreenCells, FillCellsNeverRunsOffItsPageOrBlock) {
    TextScreen screen;
    screen.setAttr(0x2A);
    std::uint8_t* page1 = pc::farPointer(0xB900, 0);
    const std::uint8_t gapBefore = pc::farPointer(0xB800, 4000)[0];
    // Offset 3990 is column 76 of row 25, which leaves room for five cells before the page ends at
    // 4000.
    screen.fillCells(screen.video + 3990, '*', 0xFFFF);
    EXPECT_EQ(textAt(76, 25, 5), "*****");
    EXPECT_EQ(pc::farPointer(0xB800, 4000)[0], gapBefore);
    EXPECT_EQ(page1[0], ' ');

    // One cell is left on page 1, so 98 of the 100 bytes are dropped. The limit is that of the
    // page the pointer lies in, not of the page being written.
    screen.fillCells(page1 + 3998, '+', 100);
    EXPECT_EQ(page1[3998], '+');
    EXPECT_EQ(page1[3999], 0x2A);
    EXPECT_EQ(pc::farPointer(0xBA00, 0)[0], ' ');

    struct Block {
        std::uint8_t* data;
        std::size_t size;
    };
    for (const Block b : {Block{screen.regionBuffer.get(), 4000}, Block{screen.rotateBuffer.get(), 4000},
                          Block{screen.offscreenPage.get(), 4000}, Block{screen.formatBuffer.get(), 1000}}) {
        // The call gets no block size, so the limit has to come from where the pointer lies: 4000
        // bytes for three of the blocks and 1000 for the format buffer.
        screen.fillCells(b.data, '-', 0xFFFF);
        EXPECT_EQ(b.data[0], '-');
        EXPECT_EQ(b.data[b.size - 2], '-');
        EXPECT_EQ(b.data[b.size - 1], 0x2A);
    }

    std::uint8_t elsewhere[4] = {1, 2, 3, 4};
    screen.fillCells(elsewhere, '?', 4);
    EXPECT_EQ(elsewhere[0], 1) << "a pointer outside every page and block writes nothing";
    EXPECT_EQ(elsewhere[3], 4);
}

TEST(TextScreenCells, ScrollUpMovesRowsUpAndBlanksTheBottomInTheCurrentAttribute) {
    struct Case {
        std::uint16_t lines;
        int blankFrom;  // first blanked row
    };
    for (const Case c : {Case{1, 25}, Case{3, 23}, Case{25, 1}, Case{40, 1}}) {
        pc::machine().reset(pc::ClockKind::Virtual);
        markRows();
        TextScreen screen;
        screen.gotoXY(5, 5);
        screen.setAttr(0x3C);
        screen.scrollUp(c.lines);
        // After 3 lines row 1 shows mark 4 and rows 23 to 25 are blank. With 25 or more no marked
        // row remains, and this loop does not run.
        for (int r = 1; r < c.blankFrom; ++r) EXPECT_TRUE(rowIsMark(r, r + c.lines)) << c.lines << " row " << r;
        for (int r = c.blankFrom; r <= 25; ++r) EXPECT_TRUE(rowIs(r, ' ', 0x3C)) << c.lines << " row " << r;
        EXPECT_EQ(screen.cursor, (4 * 80 + 4) * 2);
        EXPECT_EQ(hardwareCursor(), (Position{5, 5}));
        EXPECT_EQ(pc::farPointer(0xB900, 0)[0], ' ') << "page 1 untouched";
    }
}

TEST(TextScreenAttribute, SetColoursPacksBackgroundAndForeground) {
    struct Case {
        std::uint8_t background, foreground, attr;
    };
    TextScreen screen;
    // The background goes into the upper four bits and the result is cut to a byte: 0x12 and 3
    // would make 0x123, of which 0x23 remains.
    for (const Case c : {Case{1, 15, 0x1F}, Case{0, 7, 0x07}, Case{15, 15, 0xFF}, Case{0x12, 3, 0x23}}) {
        screen.setColours(c.background, c.foreground);
        EXPECT_EQ(screen.attr, c.attr) << int{c.background} << "," << int{c.foreground};
    }
}

TEST(TextScreenAttribute, RestoreGivesBackTheSavedAttributeAndClearsIt) {
    TextScreen screen;
    screen.setAttr(0x5D);
    screen.saveAttr();
    EXPECT_EQ(screen.savedAttr, 0x5D);
    screen.setAttr(0x01);
    screen.restoreAttr();
    EXPECT_EQ(screen.attr, 0x5D);
    // The saved value is used up by the restore, so 0 again means that nothing is saved.
    EXPECT_EQ(screen.savedAttr, 0);
}

}  // namespace
