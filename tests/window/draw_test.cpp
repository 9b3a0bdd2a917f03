// draw and drawFrameAt, checked against the whole of video memory.

#include <gtest/gtest.h>

#include <string>

#include "console/page_view.h"
#include "page_model.h"
#include "retraces.h"
#include "status_window.h"
#include "window/window.h"

namespace {

using page_model::fillPattern;
using page_model::Page;
using page_model::samePage;
using page_model::shown;

// The expected page is modelled from a snapshot taken before the draw. The single-cell checks then
// restate the picture in plain numbers, so they do not depend on the drawing helpers being right.
TEST(Draw, PaintsTheStatusWindowCellByCell) {
    const Page before = fillPattern();
    TextWindow window = status_window::make();
    // The helper lines up on a retrace first, so the count of 1 is the wait inside draw alone.
    EXPECT_EQ(retracesWaitedBy([&] { window.draw(); }), 1);
    const Page after = shown();
    EXPECT_TRUE(samePage(after, status_window::drawnOver(before)));

    // The 18 visible title characters start at 11 + 56 / 2 - 9 = 30. The bracket is at 30, the
    // text at 31 to 46 and the closing bracket at 47; cells 29 and 48 must still be plain top
    // edge. The @10@, @1F@ and @19@ markers only switch the attribute and take no cells.
    EXPECT_EQ(after.ch(11, 7), 0xDA);
    EXPECT_EQ(after.ch(67, 7), 0xBF);
    EXPECT_EQ(after.ch(29, 7), 0xC4);
    EXPECT_EQ(after.attr(29, 7), 0x19);
    EXPECT_EQ(after.ch(30, 7), '[');
    EXPECT_EQ(after.attr(30, 7), 0x10);
    for (int x = 31; x <= 46; ++x) EXPECT_EQ(after.attr(x, 7), 0x1F) << x;
    EXPECT_EQ(after.ch(47, 7), ']');
    EXPECT_EQ(after.attr(47, 7), 0x19);
    EXPECT_EQ(after.ch(48, 7), 0xC4);
    EXPECT_EQ(after.attr(40, 9), 0x17) << "interior";
    // With shadowKeepsText set, the shadow changes attributes and leaves the characters. It lies
    // two columns right and one row down, which gives columns 68 and 69 beside the frame and
    // columns 13 to 69 below it.
    for (int y = 8; y <= 11; ++y) {
        for (int x : {68, 69}) {
            EXPECT_EQ(after.ch(x, y), before.ch(x, y)) << x << "," << y;
            EXPECT_EQ(after.attr(x, y), 0x08) << x << "," << y;
        }
    }
    for (int x = 13; x <= 69; ++x) {
        EXPECT_EQ(after.ch(x, 12), before.ch(x, 12)) << x;
        EXPECT_EQ(after.attr(x, 12), 0x08) << x;
    }
    // The offset leaves two cells at each end of the margin that lie inside the save rectangle but
    // get no shadow.
    for (const auto& [x, y] : {std::pair{68, 7}, {69, 7}, {11, 12}, {12, 12}}) {
        EXPECT_EQ(after.attr(x, y), before.attr(x, y)) << "shadow margin cell (" << x << ", " << y << ") untouched";
    }

    EXPECT_EQ(window.visible, 1);
    EXPECT_EQ(window.backgroundSaved, 0);
    EXPECT_EQ(window.hide(), 0);
    EXPECT_TRUE(samePage(shown(), before));
}

TEST(Draw, LeavesTheCursorRightOfTheLastCellWritten) {
    struct Case {
        std::int16_t hasShadow;
        page_view::Position cursor;  // 1-based
        std::uint8_t attr;
    };
    // The last write decides both results. With a shadow it is cell (69, 12), so the cursor moves
    // on to 0-based (70, 12), which is 1-based {71, 13}. Without one it is the bottom-right corner
    // (67, 11), giving {69, 12} and that corner's attribute 0x19.
    for (const Case c : {Case{1, {71, 13}, 0x08}, Case{0, {69, 12}, 0x19}}) {
        pc::machine().reset(pc::ClockKind::Virtual);
        WindowStyle style = status_window::kStyle;
        style.hasShadow = c.hasShadow;
        TextWindow window = status_window::make(style);
        window.draw();
        EXPECT_EQ(window.screen.whereX(), c.cursor.column) << c.hasShadow;
        EXPECT_EQ(window.screen.whereY(), c.cursor.row) << c.hasShadow;
        EXPECT_EQ(page_view::hardwareCursor(), c.cursor) << c.hasShadow;
        EXPECT_EQ(window.screen.attr, c.attr) << c.hasShadow;
    }
}

TEST(Draw, WithoutAShadowTouchesNothingOutsideTheWindow) {
    const Page before = fillPattern();
    WindowStyle style = status_window::kStyle;
    style.hasShadow = 0;
    TextWindow window = status_window::make(style);
    window.draw();
    Page expected = status_window::drawnOver(before);
    // The model includes a shadow by default, so the cells right of column 67 or below row 11 are
    // set back to the old page before comparing.
    for (int y = 8; y <= 12; ++y) {
        for (int x = 11; x <= 69; ++x) {
            if (x > 67 || y > 11) expected.put(x, y, before.ch(x, y), before.attr(x, y));
        }
    }
    EXPECT_TRUE(samePage(shown(), expected));
}

TEST(Draw, AShadowThatDoesNotKeepTheTextWritesShadowChar) {
    Page expected = fillPattern();
    WindowStyle style = status_window::kStyle;
    style.shadowKeepsText = 0;
    TextWindow window = status_window::make(style);
    window.draw();
    // The model only recolours, so the shadow cells are overwritten with 0xDB afterwards. The
    // lower run is 57 cells long, from column 13 to 69.
    expected = status_window::drawnOver(expected);
    for (int y = 8; y <= 11; ++y) expected.putRun(68, y, 2, 0xDB, 0x08);
    expected.putRun(13, 12, 57, 0xDB, 0x08);
    EXPECT_TRUE(samePage(shown(), expected));
}

// Titles that fit are centred: the first title cell is left + w / 2 - t / 2.
// Longer ones are cut to end before the top-right corner; they are never
// taken as a format.
TEST(Draw, LaysOutTheTitleInTheTopEdgeAndCutsOneTooLong) {
    struct Case {
        const char* name;
        WindowRect rect;  // 0-based
        std::string title;
        int firstColumn;
        std::string shown;
    };
    // Seventeen characters start at 11 + 28 - 8 = 31. Fifty-five fill columns 12 to 66 exactly,
    // and a 56th is dropped because it would push the start onto the corner. In the odd width, 10
    // + 5 / 2 - 3 / 2 = 11, so ABC takes 11 to 13 and column 14 stays edge. A length of 300 counts
    // as 300 - 256 = 44 and starts at 11 + 28 - 22 = 17.
    const Case cases[] = {
        {"empty", {11, 7, 67, 11}, "", 0, ""},
        {"17 characters", {11, 7, 67, 11}, "Seventeen chars!!", 31, "Seventeen chars!!"},
        {"printf conversions", {11, 7, 67, 11}, "%s%d%n", 36, "%s%d%n"},
        {"one too long, even width", {11, 7, 67, 11}, std::string(56, 'T'), 12, std::string(55, 'T')},
        {"just fits, even width", {11, 7, 67, 11}, std::string(55, 'T'), 12, std::string(55, 'T')},
        {"too long, odd width", {10, 3, 15, 5}, "ABCDEFGHIJ", 11, "ABC"},
        {"no room between the corners", {10, 3, 11, 5}, "AB", 0, ""},
        {"more than 255 characters, measured in 8 bits", {11, 7, 67, 11}, std::string(300, 'x'), 17,
         std::string(44, 'x')},
    };
    for (const Case& c : cases) {
        pc::machine().reset(pc::ClockKind::Virtual);
        Page expected = fillPattern();
        WindowStyle style = status_window::kStyle;
        style.hasShadow = 0;
        TextWindow window(status_window::kRect, status_window::kChars, status_window::kAttrs, style, c.title.c_str(), 1);
        // The constructor takes 1-based edges and setRect 0-based ones, so the case rectangles can
        // only go in through setRect. The title is laid out for the edges in force when draw runs.
        window.setRect(c.rect);
        window.draw();
        expected.frame(status_window::kChars, status_window::kAttrs, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        // A title without markers takes the top edge's attribute, 0x19.
        expected.putText(c.firstColumn, c.rect.top, c.shown, 0x19);
        EXPECT_TRUE(samePage(shown(), expected)) << c.name;
    }
}

// A window that is already on the screen saves its own cells as its background.
TEST(Draw, ASecondDrawTakesTheWindowItselfAsItsBackground) {
    fillPattern();
    TextWindow window = status_window::make();
    window.draw();
    const Page drawn = shown();
    // The second save replaces the first, so the original pattern can no longer be restored. The
    // picture itself does not change, because the shadow only sets the same attribute again.
    window.draw();
    EXPECT_EQ(window.hide(), 0);
    EXPECT_TRUE(samePage(shown(), drawn));
}

TEST(DrawFrameAt, DrawsABareFrameWithoutWaiting) {
    struct Case {
        const char* name;
        std::uint8_t x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"general", 20, 4, 30, 9},
        {"x2 = x1 + 1: corners and side edges only", 10, 5, 11, 9},
        {"y2 = y1 + 1: top and bottom rows only", 10, 5, 20, 6},
    };
    for (const Case& c : cases) {
        pc::machine().reset(pc::ClockKind::Virtual);
        Page expected = fillPattern();
        TextWindow window = status_window::make();
        // The corners are 0-based and inclusive, and the window's own rectangle, title and shadow
        // play no part. The cursor is a byte offset to the cell after the last corner: for the
        // general case (9 * 80 + 30 + 1) * 2 = 1502.
        window.drawFrameAt(c.x1, c.y1, c.x2, c.y2);
        expected.frame(status_window::kChars, status_window::kAttrs, c.x1, c.y1, c.x2, c.y2);
        EXPECT_TRUE(samePage(shown(), expected)) << c.name;
        EXPECT_EQ(window.screen.cursor, (c.y2 * 80 + c.x2 + 1) * 2) << c.name;
        EXPECT_EQ(window.screen.attr, 0x19) << c.name;
        // Any retrace wait would have moved the virtual clock off 0. The window also stays marked
        // as not shown, so hide would not take this frame away.
        EXPECT_EQ(pc::machine().timing().clock().now(), 0) << c.name;
        EXPECT_EQ(window.visible, 0) << c.name;
    }
}

TEST(DrawFrameAt, DrawsNothingWhenX2IsNotRightOfX1) {
    // Equal, one less and far less: each would make the inner run x2 - x1 - 1 negative.
    for (const std::uint8_t x2 : {10, 9, 0}) {
        const Page before = fillPattern();
        TextWindow window = status_window::make();
        window.drawFrameAt(10, 5, x2, 9);
        EXPECT_TRUE(samePage(shown(), before)) << int{x2};
    }
}

// Cells beyond the page's right and bottom edges are left out: no row runs on
// into the next one, nothing is written past the page, and hide puts back
// every cell the window wrote.
TEST(Draw, AWindowReachingPastThePageIsCutAtItsEdges) {
    struct Case {
        const char* name;
        WindowRect rect;  // 1-based
    };
    const Case cases[] = {
        {"whole page, shadow off it", {1, 1, 80, 25}},
        {"right edge on the last column", {60, 3, 80, 9}},
        {"two by two in the bottom-right corner", {79, 24, 80, 25}},
        {"past the right and bottom edges", {70, 20, 90, 30}},
        {"entirely off the page", {85, 27, 120, 40}},
    };
    for (const Case& c : cases) {
        pc::machine().reset(pc::ClockKind::Virtual);
        const Page before = fillPattern();
        TextWindow window(c.rect, status_window::kChars, status_window::kAttrs, status_window::kStyle,
                          status_window::kTitle, 1);
        window.draw();
        // The window's own edges are passed because the constructor has already turned the 1-based
        // case into 0-based ones. For {70, 20, 90, 30} that is columns 69 to 89 and rows 19 to 29,
        // of which only columns up to 79 and rows up to 24 may appear. Uncut, column 80 would land
        // in column 0 of the next row.
        const Page expected = status_window::drawnOver(before, window.left, window.top, window.right, window.bottom);
        EXPECT_TRUE(samePage(shown(), expected)) << c.name;
        EXPECT_EQ(window.hide(), 0) << c.name;
        EXPECT_TRUE(samePage(shown(), before)) << c.name;
    }
}

}  // namespace
