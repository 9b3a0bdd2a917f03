/*
 * Checks how TextScreen keeps the page it writes apart from the page on display. Pages 0 to 3 lie
 * in video memory and have a remembered cursor each; page 4 is an offscreen buffer that takes over
 * the current cursor and hands it on when left. selectWritePage changes where cells go and whether
 * the hardware cursor follows, and showPage changes the display or, for page 4, copies the buffer
 * to the shown page. The tests compare snapshots of the state and of video memory, so that
 * unwanted side effects show up too.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/screen.h"
#include "console/page_view.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

namespace {

using page_view::hardwareCursor;
using page_view::Position;

std::uint8_t* videoPage(int p) { return pc::machine().video().page(p); }

std::vector<std::uint8_t> pageCopy(const std::uint8_t* page) { return {page, page + pc::kPageStride}; }

// Every page's whole 1000h bytes, the gaps past each 4000-byte page included.
std::vector<std::uint8_t> allPages() {
    // Two pointers in the braces select the vector's range constructor, not a list of two bytes.
    // The range relies on the pages lying one after another in memory.
    return {videoPage(0), videoPage(0) + pc::kTextPages * pc::kPageStride};
}

// The fields the page operations read and write.
struct PageState {
    std::uint16_t cursor;
    std::array<std::uint16_t, 4> pageCursors;
    std::uint16_t cursorFollows;
    std::uint8_t pageCursorsInUse, writePage, shownPage;
    // Compared as an address: equal means the same page is being written, not that the contents
    // match.
    const std::uint8_t* video;
    bool operator==(const PageState&) const = default;
};

PageState stateOf(const TextScreen& s) {
    // The values are assigned by position, so they must keep the order of the members; swapping
    // two of the neighbouring byte fields would still compile.
    return {s.cursor, s.pageCursors, s.cursorFollows, s.pageCursorsInUse, s.writePage, s.shownPage, s.video};
}

TEST(SelectWritePage, EachVideoPageKeepsItsOwnCursor) {
    // The new TextScreen picks this position up as its cursor: (4 * 80 + 9) * 2 = 658, which is
    // then remembered for page 0.
    page_view::setHardwareCursor(10, 5);
    TextScreen screen;
    screen.selectWritePage(1, 0);
    // Pages are 1000h bytes apart, which is 100h in a segment: B800 for page 0, B900 for page 1.
    EXPECT_EQ(screen.video, pc::farPointer(0xB900, 0));
    EXPECT_EQ(screen.cursor, 0);
    EXPECT_EQ(screen.pageCursors[0], 658);
    EXPECT_EQ(screen.cursorFollows, 0);
    EXPECT_EQ(screen.writePage, 1);

    // The cursor doesn't follow on page 1, so this sets only the offset (80 + 2) * 2 = 164 and
    // leaves the hardware cursor where page 0 has it.
    screen.gotoXY(3, 2);
    screen.selectWritePage(0, 1);
    EXPECT_EQ(screen.video, pc::farPointer(0xB800, 0));
    EXPECT_EQ(screen.cursor, 658);
    EXPECT_EQ(screen.cursorFollows, 1);
    EXPECT_EQ(screen.pageCursors[1], 164);
    EXPECT_EQ(hardwareCursor(), (Position{10, 5})) << "neither the selections nor the move on page 1 moved it";
}

TEST(SelectWritePage, CellsLandOnThePageSelected) {
    TextScreen screen;
    const std::vector<std::uint8_t> before = allPages();
    screen.selectWritePage(3, 0);
    screen.putCell('x');
    // The expected memory is the old copy with one cell changed, so a byte written to a different
    // page or into a gap would fail the comparison.
    std::vector<std::uint8_t> expected = before;
    expected[3 * pc::kPageStride] = 'x';
    expected[3 * pc::kPageStride + 1] = screen.attr;
    EXPECT_EQ(allPages(), expected);
    EXPECT_EQ(screen.video, pc::farPointer(0xBB00, 0));
}

TEST(SelectWritePage, TheOffscreenPageCarriesTheCursorBothWays) {
    TextScreen screen;
    screen.gotoXY(5, 5);
    screen.selectWritePage(4, 1);
    EXPECT_EQ(screen.video, screen.offscreenPage.get());
    EXPECT_EQ(screen.cursorFollows, 0) << "whatever follow said";
    EXPECT_EQ(screen.pageCursorsInUse, 0);
    EXPECT_EQ(screen.writePage, 4);
    // (4 * 80 + 4) * 2 = 648, carried over from page 0. The remembered cursors stay 0, since
    // entering page 4 stores nothing in them.
    EXPECT_EQ(screen.cursor, 648);
    EXPECT_EQ(screen.pageCursors, (std::array<std::uint16_t, 4>{0, 0, 0, 0}));

    screen.gotoXY(7, 9);
    screen.selectWritePage(2, 1);
    EXPECT_EQ(screen.cursor, (8 * 80 + 6) * 2) << "the offscreen cursor comes along";
    EXPECT_EQ(screen.pageCursors, (std::array<std::uint16_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(screen.pageCursorsInUse, 1);
    EXPECT_EQ(screen.cursorFollows, 1);
}

TEST(SelectWritePage, APageAboveFourTakesOnlyTheFollowSetting) {
    for (const std::uint8_t page : {5, 8, 255}) {
        TextScreen screen;
        screen.selectWritePage(2, 1);
        screen.gotoXY(4, 4);
        // The snapshot is taken after page 2 has been set up; cursorFollows is then the one field
        // allowed to differ.
        PageState expected = stateOf(screen);
        screen.selectWritePage(page, 0);
        expected.cursorFollows = 0;
        EXPECT_EQ(stateOf(screen), expected) << int{page};

        // Leaving for page 1 stores the cursor under the page written until now. (3 * 80 + 3) * 2
        // = 486 appears under page 2, so the refused number didn't become the write page.
        screen.selectWritePage(1, 0);
        EXPECT_EQ(screen.pageCursors[2], 486) << int{page} << ": remembered for the page still written";
    }
}

TEST(ShowPage, AVideoPageIsShownAndFollowingResumesOnlyOnThePageWritten) {
    TextScreen screen;
    // Set directly, so that the test can tell which call turns following on again: page 2 is not
    // the page written and leaves it at 0, page 0 is and makes it 1.
    screen.cursorFollows = 0;
    screen.showPage(2);
    EXPECT_EQ(pc::machine().video().shownPage(), 2);
    EXPECT_EQ(screen.shownPage, 2);
    EXPECT_EQ(screen.cursorFollows, 0);
    EXPECT_EQ(screen.video, pc::farPointer(0xB800, 0)) << "writing goes on where it went";

    screen.showPage(0);
    EXPECT_EQ(pc::machine().video().shownPage(), 0);
    EXPECT_EQ(screen.cursorFollows, 1);
}

TEST(ShowPage, ShowingAnotherPageLeavesAFollowingCursorFollowing) {
    TextScreen screen;
    screen.showPage(3);
    EXPECT_EQ(screen.cursorFollows, 1);
}

TEST(ShowPage, FourCopiesTheOffscreenPageOntoTheShownPageAndWritingStaysOffscreen) {
    TextScreen screen;
    // Only the display moves to page 1; writing stays on page 0 until the buffer is selected. Thus
    // the shown page, the former write page and the buffer are three different ones, and the copy
    // must land on the first.
    screen.showPage(1);
    screen.gotoXY(1, 1);
    screen.selectWritePage(4, 0);
    screen.putString("composed out of sight");
    const std::uint16_t cursor = screen.cursor;
    const std::vector<std::uint8_t> page0 = pageCopy(videoPage(0));

    screen.showPage(4);
    // 4000 bytes are the 80 * 25 cells.
    EXPECT_EQ(std::memcmp(videoPage(1), screen.offscreenPage.get(), 4000), 0);
    EXPECT_EQ(pageCopy(videoPage(0)), page0);
    EXPECT_EQ(pc::machine().video().shownPage(), 1) << "the display's page stays";
    EXPECT_EQ(screen.writePage, 4);
    EXPECT_EQ(screen.video, screen.offscreenPage.get());
    EXPECT_EQ(screen.cursorFollows, 0);
    EXPECT_EQ(screen.cursor, cursor);

    const std::vector<std::uint8_t> shown = pageCopy(videoPage(1));
    screen.putCell('!');
    EXPECT_EQ(pageCopy(videoPage(1)), shown);
    // The cursor is a byte offset into the page and serves as the index: 21 characters from offset
    // 0 leave it at 42.
    EXPECT_EQ(screen.offscreenPage[cursor], '!');
}

TEST(ShowPage, FourFromAVideoPageRemembersItsCursorForTheShownPage) {
    TextScreen screen;
    // Offset (2 * 80 + 8) * 2 = 336. No selectWritePage comes first, so showPage itself has to
    // store the cursor for page 0 and move the writing to the buffer.
    screen.gotoXY(9, 3);
    screen.showPage(4);
    EXPECT_EQ(screen.pageCursors[0], 336);
    EXPECT_EQ(screen.cursor, 336);
    EXPECT_EQ(screen.writePage, 4);
}

TEST(ShowPage, NumbersAboveFourDoNothing) {
    for (const std::uint8_t page : {5, 6, 255}) {
        TextScreen screen;
        // Starting on page 4 with text in it would expose a number above four being treated like
        // four, because the copy would change page 0.
        screen.selectWritePage(4, 0);
        screen.putString("offscreen");
        const PageState state = stateOf(screen);
        const std::vector<std::uint8_t> pages = allPages();
        screen.showPage(page);
        EXPECT_EQ(stateOf(screen), state) << int{page};
        EXPECT_EQ(allPages(), pages) << int{page};
        EXPECT_EQ(pc::machine().video().shownPage(), 0) << int{page};
    }
}

TEST(SavedCursor, RestoreGivesBackTheSavedOffsetOnceThenRowOneColumnOne) {
    TextScreen screen;
    screen.gotoXY(30, 12);
    screen.saveCursor();
    screen.gotoXY(2, 2);
    screen.restoreCursor();
    EXPECT_EQ(screen.cursor, (11 * 80 + 29) * 2);
    EXPECT_EQ(hardwareCursor(), (Position{30, 12}));
    // Restoring uses the saved offset up. The 0 left behind is a valid offset, so a second call
    // goes to row 1, column 1 and doesn't stay put.
    EXPECT_EQ(screen.savedCursor, 0);

    screen.restoreCursor();
    EXPECT_EQ(screen.cursor, 0);
    EXPECT_EQ(hardwareCursor(), (Position{1, 1}));
}

}  // namespace
