/*
 * Follows the cursor through printMarkup, putString and putChar, above all at the end of the page.
 * Filling the last cell does not scroll at once: the cursor waits at offset 4000, and the next
 * element of a print scrolls before it acts. putChar differs in that it does not scroll at all.
 * Rows marked with their own letter and attribute let a test tell how far the page has moved.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/markup.h"
#include "page_view.h"

namespace {

using namespace page_view;

// Marked rows on page 0 and a screen object over them.
class Printer : public testing::Test {
protected:
    // The screen member is built before this runs, so its first attribute does not come from a
    // marked cell.
    void SetUp() override { markRows(); }
    // Fills the last row exactly, leaving the cursor at 4000. What is in more belongs to the same
    // print and so still has attribute 0x1E.
    void fillRow25(const char* more) {
        screen.gotoXY(1, 25);
        screen.printMarkup("@1E@%s%s", std::string(80, 'Z').c_str(), more);
    }
    TextScreen screen;
};

TEST_F(Printer, NewlineGoesToColumnOneOfTheNextRow) {
    screen.gotoXY(30, 10);
    screen.printMarkup("\n");
    EXPECT_EQ(screen.whereX(), 1);
    EXPECT_EQ(screen.whereY(), 11);
    EXPECT_EQ(hardwareCursor(), (Position{1, 11}));
    for (int r = 1; r <= 25; ++r) EXPECT_TRUE(rowIsMark(r, r)) << r;
}

TEST_F(Printer, NewlineOnTheLastRowScrollsAndBlanksItInLightGreyOnBlack) {
    screen.gotoXY(30, 25);
    screen.setAttr(0x1F);
    screen.printMarkup("@4E@\n");
    for (int r = 1; r <= 24; ++r) EXPECT_TRUE(rowIsMark(r, r + 1)) << r;
    // The new row gets 0x07, neither the 0x4E of the code nor the 0x1F of the screen.
    EXPECT_TRUE(rowIs(25, ' ', 0x07));
    EXPECT_EQ(screen.cursor, 3840);
    EXPECT_EQ(screen.attr, 0x1F);
}

TEST_F(Printer, AFullLastRowLeavesTheCursorPastTheEnd) {
    fillRow25("");
    EXPECT_EQ(screen.cursor, 4000);
    EXPECT_EQ(hardwareCursor(), (Position{1, 26}));
    EXPECT_TRUE(rowIs(25, 'Z', 0x1E));
    // Scrolling now would push row 1 off the page although nothing needs the space yet.
    EXPECT_TRUE(rowIsMark(24, 24)) << "no scroll yet";
}

TEST_F(Printer, TheNextElementAfterAFullLastRowScrollsOnceAndLosesNothing) {
    struct Case {
        const char* sameprint;
        const char* laterPrint;
    };
    for (const Case c : {Case{"B", ""}, Case{"", "B"}, Case{"", "@1F@B"}}) {
        // The round before has scrolled the page, so the marks are set again.
        markRows();
        fillRow25(c.sameprint);
        screen.printMarkup("%s", c.laterPrint);
        // Mark 24 in row 23 means exactly one scroll. In the case with a code before B, the code
        // scrolls and B must not do so again.
        EXPECT_TRUE(rowIsMark(23, 24)) << c.sameprint << c.laterPrint;
        EXPECT_TRUE(rowIs(24, 'Z', 0x1E));
        EXPECT_EQ(charAt(1, 25), 'B');
        EXPECT_EQ(rowText(25), "B" + std::string(79, ' '));
        EXPECT_EQ(attrAt(2, 25), 0x07);
        EXPECT_EQ(screen.cursor, 3842);
    }
}

TEST_F(Printer, ACodeAloneAfterAFullLastRowStillScrolls) {
    fillRow25("");
    // The code shows nothing, yet it counts as the next element and brings the cursor from 4000
    // back to 3840, the start of row 25.
    screen.printMarkup("@1F@");
    EXPECT_TRUE(rowIs(24, 'Z', 0x1E));
    EXPECT_TRUE(rowIs(25, ' ', 0x07));
    EXPECT_EQ(screen.cursor, 3840);
}

TEST_F(Printer, ANewlineAfterAFullLastRowLeavesOneEmptyRow) {
    // Two scrolls: one for the waiting cursor, then one for the newline itself on row 25. That
    // puts the Z row in 23 and mark 24 in row 22.
    fillRow25("\nC");
    EXPECT_TRUE(rowIs(23, 'Z', 0x1E));
    EXPECT_TRUE(rowIs(24, ' ', 0x07));
    EXPECT_EQ(rowText(25), "C" + std::string(79, ' '));
    EXPECT_EQ(attrAt(1, 25), 0x1E);
    EXPECT_TRUE(rowIsMark(22, 24));
}

TEST_F(Printer, APrintPastColumn80ContinuesOnTheNextRow) {
    screen.gotoXY(79, 3);
    screen.printMarkup("abc");
    // textAt reads in page order, so its third cell is already column 1 of row 4.
    EXPECT_EQ(textAt(79, 3, 3), "abc");
    EXPECT_EQ(charAt(1, 4), 'c');
    EXPECT_EQ(hardwareCursor(), (Position{2, 4}));
}

TEST_F(Printer, BackspaceStepsLeftWithoutErasing) {
    screen.gotoXY(5, 7);
    screen.printMarkup("\b");
    EXPECT_EQ(hardwareCursor(), (Position{4, 7}));
    EXPECT_EQ(charAt(4, 7), 'G');
    screen.printMarkup("q");
    EXPECT_EQ(charAt(4, 7), 'q');
    EXPECT_EQ(charAt(5, 7), 'G');
}

TEST_F(Printer, ACharacterThenBackspaceLeavesTheCursorOnIt) {
    screen.gotoXY(12, 4);
    screen.printMarkup("%c\b", 'K');
    EXPECT_EQ(charAt(12, 4), 'K');
    EXPECT_EQ(screen.cursor, (3 * 80 + 11) * 2);
    EXPECT_EQ(hardwareCursor(), (Position{12, 4}));
}

TEST_F(Printer, BackspaceAtColumnOneStaysThereInEveryWriter) {
    struct Writer {
        const char* name;
        void (*write)(TextScreen&);
    };
    const Writer writers[] = {
        {"printMarkup", [](TextScreen& s) { s.printMarkup("\b"); }},
        {"putString", [](TextScreen& s) { s.putString("\b"); }},
        {"putChar", [](TextScreen& s) { s.putChar('\b'); }},
    };
    for (const Writer& w : writers) {
        screen.gotoXY(1, 9);
        w.write(screen);
        // Offset 1280 is the start of row 9. Stepping back further would land in column 80 of row
        // 8.
        EXPECT_EQ(screen.cursor, 8 * 160) << w.name;
        EXPECT_EQ(hardwareCursor(), (Position{1, 9})) << w.name;
    }
    for (int r = 1; r <= 25; ++r) EXPECT_TRUE(rowIsMark(r, r)) << r;
}

TEST_F(Printer, PutCharNewlineOnTheLastRowGoesPastTheEndWithoutScrolling) {
    screen.gotoXY(40, 25);
    screen.putChar('\n');
    // Unlike printMarkup and putString, which scroll for a newline here, putChar moves on to the
    // start of a row 26 that does not exist.
    EXPECT_EQ(screen.cursor, 4000);
    for (int r = 1; r <= 25; ++r) EXPECT_TRUE(rowIsMark(r, r)) << r;

    screen.putChar('v');
    EXPECT_EQ(screen.cursor, 4000) << "a visible character past the end writes nothing";
    for (int r = 1; r <= 25; ++r) EXPECT_TRUE(rowIsMark(r, r)) << r;
    // Byte 4000 is the first one behind the page's 25 rows of 160 bytes.
    EXPECT_EQ(pc::farPointer(0xB800, 4000)[0], ' ');
}

TEST_F(Printer, PutStringNewlineOnTheLastRowScrolls) {
    screen.gotoXY(40, 25);
    screen.putString("\n");
    EXPECT_EQ(screen.cursor, 3840);
    EXPECT_TRUE(rowIsMark(24, 25));
    EXPECT_TRUE(rowIs(25, ' ', 0x07));
}

TEST_F(Printer, PutCharWritesInTheCurrentAttributeAndMovesTheHardwareCursor) {
    screen.gotoXY(6, 2);
    screen.setAttr(0x2F);
    screen.putChar('@');
    screen.putChar('`');
    EXPECT_EQ(textAt(6, 2, 2), "@`");
    EXPECT_EQ(attrAt(7, 2), 0x2F);
    EXPECT_EQ(hardwareCursor(), (Position{8, 2}));
    screen.putChar('\n');
    EXPECT_EQ(hardwareCursor(), (Position{1, 3}));
}

TEST_F(Printer, WithoutCursorFollowsThePrintLeavesTheHardwareCursor) {
    screen.gotoXY(3, 3);
    // Cleared after gotoXY, so the hardware cursor is already at (3, 3) and has to stay there.
    screen.cursorFollows = 0;
    screen.printMarkup("x\ny\bz");
    screen.putChar('w');
    EXPECT_EQ(hardwareCursor(), (Position{3, 3}));
    // y goes to column 1 of row 4, the backspace lets z replace it, and w fills column 2, which
    // leaves column 3.
    EXPECT_EQ(screen.whereX(), 3);
    EXPECT_EQ(screen.whereY(), 4);
}

}  // namespace
