/*
 * Checks that pressToContinue shows a prompt, waits for a key, then blanks the prompt and puts the
 * cursor back. The key is queued before the call, so the prompt is gone by the time the call
 * returns; a KeyReadLog keeps the row as it was at the key read. The marked rows show how far the
 * blanking reached. The last test starts beyond the page, where the prompt ends up in a different
 * place from the cursor it was called with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/page_view.h"
#include "console/screen.h"
#include "key_script.h"

namespace {

using namespace page_view;

// A prompt over marked rows, the text it showed while waiting, and the cells
// it blanked afterwards.
class PressToContinue : public testing::Test {
protected:
    void SetUp() override {
        markRows();
        // Set once per test, so the later cases of a loop rely on pressToContinue leaving the
        // attribute as it found it.
        screen.setAttr(0x1E);
    }
    // Every cell of [first, first + count) in page order is a space in 1Eh.
    static bool blanked(int column, int row, int count) {
        const std::uint8_t* cell = cellAt(column, row);
        for (int i = 0; i < count; ++i) {
            if (cell[i * 2] != ' ' || cell[i * 2 + 1] != 0x1E) return false;
        }
        return true;
    }
    TextScreen screen;
};

TEST_F(PressToContinue, BuiltInPromptIsShownThenBlankedOverTwentyNineCells) {
    key_script::KeyReadLog log(5);
    screen.gotoXY(10, 5);
    pc::machine().keyboard().push(0x1C0D);
    EXPECT_EQ(screen.pressToContinue(nullptr), 13);
    ASSERT_EQ(log.sights().size(), 1u);
    // The text has 28 characters, in columns 10 to 37, and column 38 still shows the row's 'E'
    // during the wait. The blanking takes 29 cells and so clears column 38 as well; column 39 is
    // the first to keep its mark.
    EXPECT_EQ(log.sights()[0].row.substr(9, 29), "Press [ENTER] to continue...E");
    EXPECT_EQ(attrAt(9, 5), 5) << "the row's own cell before the prompt";
    EXPECT_TRUE(blanked(10, 5, 29));
    EXPECT_EQ(charAt(39, 5), 'E');
    EXPECT_EQ(attrAt(39, 5), 5);
    EXPECT_EQ(screen.cursor, (4 * 80 + 9) * 2);
    EXPECT_EQ(hardwareCursor(), (Position{10, 5}));
    EXPECT_EQ(screen.attr, 0x1E);
}

TEST_F(PressToContinue, CallersTextIsShownLiterallyAndBlankedOverItsMarkupLength) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // The four characters of "@1F@" set a colour and take no cell, so 9 cells are blanked for the
    // first text. They must come out in 1Eh, not in the prompt's 1Fh.
    for (const Case c : {Case{"@1F@Hit a key", "Hit a key"}, Case{"100% done", "100% done"}}) {
        pc::machine().reset(pc::ClockKind::Virtual);
        markRows();
        key_script::KeyReadLog log(5);
        screen.gotoXY(10, 5);
        pc::machine().keyboard().push(0x3920);
        EXPECT_EQ(screen.pressToContinue(c.text), ' ') << "any key ends the wait";
        ASSERT_EQ(log.sights().size(), 1u);
        const std::string shown = c.shown;
        EXPECT_EQ(log.sights()[0].row.substr(9, shown.size() + 1), shown + "E");
        EXPECT_TRUE(blanked(10, 5, static_cast<int>(shown.size())));
        EXPECT_EQ(charAt(10 + static_cast<int>(shown.size()), 5), 'E');
        EXPECT_EQ(hardwareCursor(), (Position{10, 5}));
        EXPECT_EQ(pc::machine().keyboard().buffered(), 0u);
    }
}

TEST_F(PressToContinue, PromptWrappedOntoTheNextRowIsBlankedOnBoth) {
    screen.gotoXY(70, 5);
    pc::machine().keyboard().push(0x1C0D);
    screen.pressToContinue(nullptr);
    // Columns 70 to 80 hold 11 of the 29 cells and the other 18 are on row 6, so column 19 there
    // is the first to keep its mark. blanked() follows the page's memory order and crosses the row
    // end by itself.
    EXPECT_TRUE(blanked(70, 5, 29));
    EXPECT_EQ(charAt(19, 6), 'F');
    EXPECT_EQ(charAt(69, 5), 'E');
    EXPECT_EQ(hardwareCursor(), (Position{70, 5}));
}

// From a cursor past the end of the page the print scrolls first and begins
// on the last row: the prompt is blanked there, and no byte of the other
// video pages changes. The cases are the fuzzer's and the ways to get there.
TEST_F(PressToContinue, PastTheEndOfThePageThePromptIsBlankedOnTheLastRow) {
    struct Case {
        const char* how;
        std::uint8_t column, row, newlines;
        const char* text;
        int cells;
    };
    // Column 42 of row 73 is offset (72 * 80 + 41) * 2 = 11602, which lies in video page 2, from
    // 8192 on. Blanking at the cursor from before the print would therefore spoil that page. A
    // text of codes alone shows nothing, yet the page still scrolls.
    const Case cases[] = {
        {"gotoXY(1, 25) and two newlines", 1, 25, 2, nullptr, 29},
        {"just past the end", 1, 26, 0, nullptr, 29},
        {"column 42 of row 73", 42, 73, 0, nullptr, 29},
        {"a caller's text", 80, 255, 0, "@1F@Hit a key", 9},
        {"a text of codes only", 1, 27, 0, "@1F@", 0},
    };
    for (const Case& c : cases) {
        pc::machine().reset(pc::ClockKind::Virtual);
        markRows();
        std::uint8_t* const otherPages = pc::machine().video().page(1);
        // Pages 1 to 3, gaps included, copied before the cursor leaves the page.
        const std::vector<std::uint8_t> before(otherPages, otherPages + 3 * 0x1000);
        screen.gotoXY(c.column, c.row);
        for (int i = 0; i < c.newlines; ++i) screen.putChar('\n');
        pc::machine().keyboard().push(0x1C0D);

        EXPECT_EQ(screen.pressToContinue(c.text), 13) << c.how;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), otherPages)) << c.how;
        EXPECT_TRUE(blanked(1, 25, c.cells)) << c.how;
        EXPECT_EQ(charAt(c.cells + 1, 25), ' ') << c.how << ": the scroll's blank row";
        // 07h, not the 1Eh of the blanked cells, so the blanking stopped at the end of the prompt.
        EXPECT_EQ(attrAt(c.cells + 1, 25), 0x07) << c.how;
        // The old last row is now on row 24, so the page scrolled by exactly one row.
        EXPECT_TRUE(rowIsMark(24, 25)) << c.how;
        EXPECT_EQ(hardwareCursor(), (Position{1, 25})) << c.how;
    }
}

}  // namespace
