// Building a window, its setters, saving its background and hide.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "console/page_view.h"
#include "page_model.h"
#include "status_window.h"
#include "window/window.h"

namespace {

using page_model::fillPattern;
using page_model::Page;
using page_model::samePage;
using page_model::shown;

// status_window::make can still return a window by value, since returning a freshly built object
// constructs it in place and needs no copy.
static_assert(!std::is_copy_constructible_v<TextWindow> && !std::is_copy_assignable_v<TextWindow>,
              "a copy would own the same title and save area twice");

// The save area's cells, in order, against the page's cells of the save rectangle.
testing::AssertionResult holdsCellsOf(const TextWindow& window, const Page& page, int x1, int y1, int x2, int y2) {
    // Here x2 and y2 are exclusive, unlike the inclusive corners of the frame helpers. The index
    // counts bytes, with the character first and its attribute next, row after row without gaps.
    std::size_t i = 0;
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x, i += 2) {
            if (window.saveArea.at(i) != page.ch(x, y) || window.saveArea.at(i + 1) != page.attr(x, y)) {
                return testing::AssertionFailure() << "save area cell " << i / 2 << " is not cell (" << x << ", " << y
                                                   << ")";
            }
        }
    }
    // The loop only proves that the area starts with the right cells. The final index is the size
    // of the rectangle in bytes, so comparing it also catches an area that is too long.
    if (i != window.saveArea.size()) return testing::AssertionFailure() << "save area holds " << window.saveArea.size() << " bytes";
    return testing::AssertionSuccess();
}

TEST(TextWindowConstruction, StoresTheStatusWindowAndSavesItsAreaAtOnce) {
    const Page before = fillPattern();
    // The cursor must be placed before the window is built, because the window's screen takes its
    // position at construction. Column 5, row 3 is 1-based and becomes byte offset (2 * 80 + 4) *
    // 2 = 328.
    page_view::setHardwareCursor(5, 3);
    const TextWindow window = status_window::make();
    EXPECT_EQ(window.left, 11);
    EXPECT_EQ(window.right, 67);
    EXPECT_EQ(window.top, 7);
    EXPECT_EQ(window.bottom, 11);
    // The stored title keeps its attribute markers, while titleLength counts only the 18
    // characters that reach the screen.
    EXPECT_EQ(window.titleLength, 18);
    EXPECT_STREQ(window.title.get(), status_window::kTitle);
    EXPECT_EQ(window.frameChars, status_window::kChars);
    EXPECT_EQ(window.frameAttrs, status_window::kAttrs);
    EXPECT_EQ(window.shadowChar, 0xDB);
    EXPECT_EQ(window.shadowAttr, 0x08);
    EXPECT_EQ(window.shadowKeepsText, 1);
    EXPECT_EQ(window.hasShadow, 1);
    EXPECT_EQ(window.clearAttr, 0x07);
    EXPECT_EQ(window.clearChar, 0x20);
    EXPECT_EQ(window.saveUnder, 1);
    EXPECT_EQ(window.visible, 0);
    // This stays 0 even though the save area is already filled, so it does not tell whether a copy
    // exists.
    EXPECT_EQ(window.backgroundSaved, 0);
    EXPECT_EQ(window.isVisible(), 0);
    // The area includes the shadow margin: 57 + 2 columns by 5 + 1 rows, two bytes each, is 59 * 6
    // * 2 = 708.
    EXPECT_EQ(window.saveArea.size(), 708u);
    EXPECT_TRUE(holdsCellsOf(window, before, 11, 7, 70, 13));
    EXPECT_EQ(window.screen.cursor, (2 * 80 + 4) * 2) << "its own screen starts at the hardware cursor";
    EXPECT_TRUE(samePage(shown(), before)) << "building draws nothing";
}

TEST(TextWindowConstruction, SavesTheAreaWithoutTheShadowMarginWhenThereIsNoShadow) {
    const Page before = fillPattern();
    WindowStyle style = status_window::kStyle;
    style.hasShadow = 0;
    const TextWindow window = status_window::make(style);
    EXPECT_EQ(window.saveArea.size(), 57u * 5 * 2);
    // The exclusive ends 68 and 12 are one past the frame itself, so no margin column or row is
    // saved.
    EXPECT_TRUE(holdsCellsOf(window, before, 11, 7, 68, 12));
}

TEST(TextWindowConstruction, KeepsNoSaveAreaWithoutSaveUnder) {
    const TextWindow window = status_window::make(status_window::kStyle, 0);
    EXPECT_TRUE(window.saveArea.empty());
}

TEST(TextWindowConstruction, CopiesTheTitleAndTheFrameBytes) {
    char title[] = "@1F@Plain";
    TextWindow::FrameBytes chars = status_window::kChars;
    TextWindow window(status_window::kRect, chars, status_window::kAttrs, status_window::kStyle, title, 1);
    // The replacement has nine characters, as many as the marker and text together, so it fits the
    // array. Changing both sources after construction shows that the window reads its own copies.
    std::strcpy(title, "xxxxxxxxx");
    chars[0] = '!';
    EXPECT_STREQ(window.title.get(), "@1F@Plain");
    EXPECT_EQ(window.titleLength, 5);
    EXPECT_EQ(window.frameChars[0], 0xDA);
}

TEST(TextWindowDestruction, LeavesTheWindowOnTheScreen) {
    fillPattern();
    // The page is declared outside the block so that it outlives the window. Going out of scope
    // does not hide a window; a caller that wants the background back has to call hide first.
    Page drawn;
    {
        TextWindow window = status_window::make();
        window.draw();
        drawn = shown();
    }
    EXPECT_TRUE(samePage(shown(), drawn));
}

TEST(TextWindowSetters, SetRectTakesZeroBasedEdges) {
    TextWindow window = status_window::make();
    // The window is built with the same edges that the second call sets. Moving all four away
    // first makes sure that setRect has to write each of them.
    window.setRect({0, 0, 5, 5});
    window.setRect({11, 7, 67, 11});
    EXPECT_EQ(window.left, 11);
    EXPECT_EQ(window.right, 67);
    EXPECT_EQ(window.top, 7);
    EXPECT_EQ(window.bottom, 11);
}

TEST(TextWindowSetters, SetTitleCopiesALongerTitleWholeAndMeasuresIt) {
    TextWindow window = status_window::make();
    const char longer[] = "@1F@A title longer than the one the window was built with";
    window.setTitle(longer);
    EXPECT_STREQ(window.title.get(), longer);
    // The marker @1F@ takes four characters of the string and none on the screen.
    EXPECT_EQ(window.titleLength, std::strlen(longer) - 4);
    // The argument points into the buffer that is being replaced, so setTitle must finish reading
    // it before letting the old buffer go.
    window.setTitle(window.title.get());
    EXPECT_STREQ(window.title.get(), longer) << "its own title, copied onto itself";
}

TEST(TextWindowSetters, IsVisibleFollowsDrawAndHide) {
    TextWindow window = status_window::make();
    EXPECT_EQ(window.isVisible(), 0);
    window.draw();
    EXPECT_EQ(window.isVisible(), 1);
    // The field may hold any nonzero value, but isVisible answers only 0 or 1, and hide still
    // clears it.
    window.visible = 5;
    EXPECT_EQ(window.isVisible(), 1);
    window.hide();
    EXPECT_EQ(window.isVisible(), 0);
}

// The page changes between building and drawing: what is put back is what
// lay there when the window was drawn.
TEST(TextWindowHide, PutsBackExactlyTheCellsThatWereThere) {
    fillPattern(1);
    TextWindow window = status_window::make();
    // The constructor saved the page with salt 1, and draw must save it again with salt 2. Cell
    // (11, 7) held '0' + 12 = '<' at construction and '0' + 13 = '=' at the draw, so restoring the
    // older copy would show up at once.
    const Page before = fillPattern(2);
    window.draw();
    EXPECT_EQ(window.hide(), 0);
    EXPECT_EQ(window.visible, 0);
    EXPECT_TRUE(samePage(shown(), before));
}

TEST(TextWindowHide, TwiceRestoresOnceAndThenLeavesTheScreenAlone) {
    const Page before = fillPattern();
    TextWindow window = status_window::make();
    window.draw();
    EXPECT_EQ(window.hide(), 0);
    EXPECT_TRUE(samePage(shown(), before));
    // A new pattern is needed here, because restoring the old background a second time over an
    // unchanged page would go unnoticed. The result 1 means that hide did nothing.
    const Page written = fillPattern(3);
    EXPECT_EQ(window.hide(), 1);
    EXPECT_TRUE(samePage(shown(), written));
}

TEST(TextWindowHide, OnAWindowNeverDrawnChangesNothing) {
    fillPattern(1);
    TextWindow window = status_window::make();
    const Page written = fillPattern(2);
    // The save area already holds a copy from construction, so hide has to go by the visible state
    // and not by whether there is something to restore.
    EXPECT_EQ(window.hide(), 1);
    EXPECT_TRUE(samePage(shown(), written));
}

TEST(TextWindowHide, AHasShadowOtherThanZeroOrOneRefusesAndChangesNothing) {
    for (std::int16_t hasShadow : {2, -1}) {
        pc::machine().reset(pc::ClockKind::Virtual);
        fillPattern();
        WindowStyle style = status_window::kStyle;
        style.hasShadow = hasShadow;
        TextWindow window = status_window::make(style);
        window.draw();
        // The snapshot is taken after the draw, since only hide refuses these values. The window
        // stays marked as shown, so a caller must look at the result to know that it is still on
        // the screen.
        const Page drawn = shown();
        EXPECT_EQ(window.hide(), 1) << hasShadow;
        EXPECT_EQ(window.visible, 1) << hasShadow;
        EXPECT_TRUE(samePage(shown(), drawn)) << hasShadow;
    }
}

// Without a saved background, hide blanks the area, the shadow's margin included.
TEST(TextWindowHide, WithoutSaveUnderBlanksTheSaveRectangleWithClearChar) {
    struct Case {
        std::int16_t hasShadow;
        int x2, y2;  // exclusive
    };
    for (const Case c : {Case{1, 70, 13}, Case{0, 68, 12}}) {
        pc::machine().reset(pc::ClockKind::Virtual);
        Page expected = fillPattern();
        WindowStyle style = status_window::kStyle;
        style.hasShadow = c.hasShadow;
        // Both values differ from the usual 0x07 and space, so the blanks must come from this
        // window's style.
        style.clearAttr = 0x4E;
        style.clearChar = '.';
        TextWindow window = status_window::make(style, 0);
        window.draw();
        EXPECT_EQ(window.hide(), 0);
        // With a shadow the blanked area is 59 columns by 6 rows, without one 57 by 5. It covers
        // the whole save rectangle, including the margin cells the shadow never touched. The
        // window's screen keeps clearAttr as its attribute afterwards.
        for (int y = 7; y < c.y2; ++y) expected.putRun(11, y, c.x2 - 11, '.', 0x4E);
        EXPECT_TRUE(samePage(shown(), expected)) << c.hasShadow;
        EXPECT_EQ(window.screen.attr, 0x4E) << c.hasShadow;
    }
}

TEST(TextWindowSaveBackground, TakesAFreshCopyOrNothingWithoutSaveUnder) {
    fillPattern(1);
    TextWindow window = status_window::make();
    const Page now = fillPattern(2);
    // Called directly, without a draw, it must replace the copy the constructor made of the
    // earlier pattern.
    window.saveBackground();
    EXPECT_TRUE(holdsCellsOf(window, now, 11, 7, 70, 13));

    TextWindow unsaved = status_window::make(status_window::kStyle, 0);
    unsaved.saveBackground();
    EXPECT_TRUE(unsaved.saveArea.empty());
}

// The save area was sized for the rectangle and shadow the window was built
// with; a larger rectangle, or a shadow where there was none, still saves and
// puts back its whole area.
TEST(TextWindowSaveBackground, ARectangleOrShadowSetLaterStillSavesAndPutsBackItsWholeArea) {
    struct Case {
        const char* name;
        WindowRect rect;  // 0-based, for setRect
        std::int16_t builtWithShadow;
        std::int16_t hasShadow;
        std::size_t areaBytes;
    };
    // The first rectangle needs columns 2 to 72 and rows 1 to 21 with its shadow, so the area
    // grows to 71 * 21 * 2 = 2982 bytes. Adding a shadow takes 570 bytes to 708. The small one
    // needs only 13 * 3 * 2 = 78, but the area does not shrink, so its size cannot be used to work
    // out the current rectangle.
    const Case cases[] = {
        {"larger rectangle", {2, 1, 70, 20}, 1, 1, 71u * 21 * 2},
        {"shadow added", {11, 7, 67, 11}, 0, 1, 708},
        {"smaller rectangle keeps the area", {20, 9, 30, 10}, 1, 1, 708},
    };
    for (const Case& c : cases) {
        pc::machine().reset(pc::ClockKind::Virtual);
        WindowStyle style = status_window::kStyle;
        style.hasShadow = c.builtWithShadow;
        TextWindow window = status_window::make(style);
        const Page before = fillPattern();
        window.setRect(c.rect);
        style.hasShadow = c.hasShadow;
        // Both setters run before draw, because draw saves the background for the rectangle and
        // shadow in force at that moment.
        window.setStyle(style);
        window.draw();
        EXPECT_EQ(window.saveArea.size(), c.areaBytes) << c.name;
        EXPECT_EQ(window.hide(), 0) << c.name;
        EXPECT_TRUE(samePage(shown(), before)) << c.name;
    }
}

// A window with no column on the page has an empty save area. Whatever it
// draws stays on page 0, and one wholly right of column 80 draws nothing at
// all. The last case is the fuzzer's: a right edge left of the left one.
TEST(TextWindowSaveBackground, AWindowWithNoColumnOnThePageSavesAndPutsBackNothing) {
    struct Case {
        const char* name;
        WindowRect rect;  // 1-based
        bool drawsNothing;
    };
    // Edges are 1-based, so 81 is the first column off the page, 0-based 80. In the last case left
    // is 54 and right is 9; it may still mark page 0, so only the other pages are checked for it.
    const Case cases[] = {
        {"wholly right of column 80", {90, 5, 100, 10}, true},
        {"from column 81 on", {81, 1, 81, 25}, true},
        {"at the very edge, 255", {255, 255, 255, 255}, true},
        {"right edge left of the left one", {55, 10, 10, 32}, false},
    };
    for (const Case& c : cases) {
        pc::machine().reset(pc::ClockKind::Virtual);
        const Page before = fillPattern();
        const std::uint8_t* otherPages = pc::machine().video().page(1);
        // This is a copy of the three pages after page 0, while otherPages keeps pointing into
        // live video memory. Comparing the two at the end finds any write that ran past page 0.
        const std::vector<std::uint8_t> others(otherPages, otherPages + 3 * 0x1000);
        TextWindow window(c.rect, status_window::kChars, status_window::kAttrs, status_window::kStyle,
                          status_window::kTitle, 1);
        EXPECT_TRUE(window.saveArea.empty()) << c.name;
        window.explode();
        window.draw();
        // A result of 0 means implode has taken the window off the screen. The hide after it
        // therefore returns 1, as it does for a window that is already hidden.
        EXPECT_EQ(window.implode(), 0) << c.name;
        EXPECT_EQ(window.hide(), 1) << c.name;
        if (c.drawsNothing) {
            EXPECT_TRUE(samePage(shown(), before)) << c.name;
        }
        EXPECT_TRUE(std::equal(others.begin(), others.end(), otherPages)) << c.name;
    }
}

}  // namespace
