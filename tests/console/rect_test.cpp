// The rectangle operations take 0-based corners with exclusive right and
// bottom ends; cellAt here is 1-based, so cell (x, y) is cellAt(x + 1, y + 1).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/rect.h"
#include "console/screen.h"
#include "page_view.h"
#include "platform/pc/machine.h"

namespace {

using namespace page_view;

// All four video pages with the gaps between them, to see that nothing beyond
// the cells meant was written.
std::vector<std::uint8_t> videoMemory() {
    const std::uint8_t* first = pc::machine().video().page(0);
    return {first, first + pc::kTextPages * pc::kPageStride};
}

// Every cell of page 0 different: the character from the column, the attribute from the row.
void markCells() {
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            cellAt(c, r)[0] = static_cast<std::uint8_t>(c);
            cellAt(c, r)[1] = static_cast<std::uint8_t>(0x80 + r);
        }
    }
}

// The first byte of video memory outside `changed` (on page 0) that differs from `before`; -1 if none.
long firstChangeOutside(const std::vector<std::uint8_t>& before, CellRect changed) {
    const std::vector<std::uint8_t> after = videoMemory();
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::size_t x = i % 160 / 2;
        const std::size_t y = i / 160;
        const bool inside = i < pc::kPageBytes && x >= changed.x1 && x < changed.x2 && y >= changed.y1 && y < changed.y2;
        if (!inside && after[i] != before[i]) return static_cast<long>(i);
    }
    return -1;
}

void expectOnlyChanged(const std::vector<std::uint8_t>& before, CellRect changed) {
    EXPECT_EQ(firstChangeOutside(before, changed), -1)
        << "a byte changed outside (" << changed.x1 << ", " << changed.y1 << ")-(" << changed.x2 << ", " << changed.y2
        << ")";
}

TEST(RectBytes, IsTheCellBytesOfTheRectangleWhicheverCornerComesFirst) {
    struct Case {
        std::uint16_t x1, y1, x2, y2;
        std::uint16_t bytes;
    };
    const Case cases[] = {
        {11, 7, 70, 13, 708}, {70, 13, 11, 7, 708}, {0, 0, 80, 25, 4000}, {5, 5, 6, 6, 2},
        {3, 4, 9, 4, 0},      {3, 4, 3, 9, 0},
        // Kept in 16 bits: 65535 x 65535 x 2 is 2 modulo 65536.
        {0, 0, 65535, 65535, 2}, {0, 0, 256, 128, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextScreen::rectBytes(c.x1, c.y1, c.x2, c.y2), c.bytes)
            << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    }
}

TEST(ClipToPage, CutsEndsToThePageAndNeverReverses) {
    struct Case {
        CellRect in, out;
    };
    const Case cases[] = {
        {{11, 7, 70, 13}, {11, 7, 70, 13}}, {{70, 20, 92, 30}, {70, 20, 80, 25}}, {{90, 30, 95, 40}, {80, 25, 80, 25}},
        {{20, 10, 5, 3}, {5, 3, 5, 3}},     {{0, 0, 80, 25}, {0, 0, 80, 25}},
    };
    for (const Case& c : cases) {
        const CellRect r = clipToPage(c.in, 80, 25);
        EXPECT_EQ((std::vector<int>{r.x1, r.y1, r.x2, r.y2}), (std::vector<int>{c.out.x1, c.out.y1, c.out.x2, c.out.y2}))
            << c.in.x1 << "," << c.in.y1 << "," << c.in.x2 << "," << c.in.y2;
    }
}

TEST(FillRect, FillsTheRectangleInTheCurrentAttributeAndNothingElse) {
    markCells();
    TextScreen screen;
    screen.gotoXY(1, 1);
    const std::vector<std::uint8_t> before = videoMemory();
    screen.setAttr(0x4E);
    screen.fillRect(10, 5, 20, 8, '#');
    for (int y = 5; y < 8; ++y) {
        EXPECT_EQ(textAt(11, y + 1, 10), std::string(10, '#')) << y;
        for (int x = 10; x < 20; ++x) EXPECT_EQ(attrAt(x + 1, y + 1), 0x4E) << x << "," << y;
    }
    expectOnlyChanged(before, {10, 5, 20, 8});
    EXPECT_EQ(screen.cursor, 0);
    EXPECT_EQ(hardwareCursor(), (Position{1, 1}));
}

// Rows are cut at the right edge instead of running on into the next row, and
// rows below the page are left out.
TEST(FillRect, EmptyOrOffPageRectanglesTouchNothingBeyondThePage) {
    struct Case {
        CellRect rect;
        CellRect written;
    };
    const Case cases[] = {
        {{10, 5, 20, 5}, {0, 0, 0, 0}},       {{20, 5, 10, 9}, {0, 0, 0, 0}},     {{75, 22, 90, 40}, {75, 22, 80, 25}},
        {{0, 24, 80, 65535}, {0, 24, 80, 25}}, {{100, 30, 200, 60}, {0, 0, 0, 0}}, {{78, 0, 65535, 1}, {78, 0, 80, 1}},
    };
    for (const Case& c : cases) {
        pc::machine().reset(pc::ClockKind::Virtual);
        markCells();
        TextScreen screen;
        const std::vector<std::uint8_t> before = videoMemory();
        screen.setAttr(0x1F);
        screen.fillRect(c.rect.x1, c.rect.y1, c.rect.x2, c.rect.y2, '*');
        for (int y = c.written.y1; y < c.written.y2; ++y) {
            for (int x = c.written.x1; x < c.written.x2; ++x) EXPECT_EQ(charAt(x + 1, y + 1), '*') << x << "," << y;
        }
        expectOnlyChanged(before, c.written);
    }
}

TEST(SaveRect, CopiesTheRowsPackedTopRowFirst) {
    markCells();
    TextScreen screen;
    std::vector<std::uint8_t> buffer(TextScreen::rectBytes(3, 2, 6, 4) + 2, 0xEE);
    screen.saveRect(3, 2, 6, 4, buffer.data());
    const std::vector<std::uint8_t> expected = {4, 0x83, 5, 0x83, 6, 0x83, 4, 0x84, 5, 0x84, 6, 0x84, 0xEE, 0xEE};
    EXPECT_EQ(buffer, expected);
}

TEST(RestoreRect, PutsBackExactlyWhatSaveRectTook) {
    markCells();
    TextScreen screen;
    std::vector<std::uint8_t> buffer(TextScreen::rectBytes(11, 7, 70, 13));
    screen.saveRect(11, 7, 70, 13, buffer.data());
    screen.setAttr(0x70);
    screen.fillRect(0, 0, 80, 25, '.');
    const std::vector<std::uint8_t> dotted = videoMemory();
    screen.restoreRect(11, 7, 70, 13, buffer.data());
    for (int y = 7; y < 13; ++y) {
        for (int x = 11; x < 70; ++x) {
            EXPECT_EQ(charAt(x + 1, y + 1), x + 1) << x << "," << y;
            EXPECT_EQ(attrAt(x + 1, y + 1), 0x80 + y + 1) << x << "," << y;
        }
    }
    expectOnlyChanged(dotted, {11, 7, 70, 13});
}

// A rectangle reaching past the page is cut first: the buffer holds the cut
// rectangle's rows packed, rectBytes of the cut rectangle and not a byte more.
TEST(SaveRect, AnOffPageRectangleCopiesOnlyItsPartOnThePage) {
    markCells();
    TextScreen screen;
    const CellRect cut = clipToPage({76, 23, 200, 90}, 80, 25);
    const std::uint16_t bytes = TextScreen::rectBytes(cut.x1, cut.y1, cut.x2, cut.y2);
    ASSERT_EQ(bytes, 16);
    std::vector<std::uint8_t> buffer(bytes + 4, 0xEE);
    screen.saveRect(76, 23, 200, 90, buffer.data());
    EXPECT_EQ(buffer[0], 77);
    EXPECT_EQ(buffer[1], 0x98);
    EXPECT_EQ(buffer[8], 77);
    EXPECT_EQ(buffer[9], 0x99);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.end() - 4, buffer.end()), std::vector<std::uint8_t>(4, 0xEE));

    screen.setAttr(0x07);
    screen.fillRect(0, 0, 80, 25, ' ');
    const std::vector<std::uint8_t> blank = videoMemory();
    screen.restoreRect(76, 23, 200, 90, buffer.data());
    EXPECT_EQ(charAt(77, 24), 77);
    EXPECT_EQ(attrAt(80, 25), 0x99);
    expectOnlyChanged(blank, cut);
}

TEST(SaveRect, EmptyRectanglesCopyNothing) {
    markCells();
    TextScreen screen;
    const std::vector<std::uint8_t> before = videoMemory();
    std::vector<std::uint8_t> buffer(8, 0xEE);
    for (const CellRect r : {CellRect{10, 5, 20, 5}, CellRect{20, 5, 10, 9}, CellRect{85, 5, 90, 9}}) {
        screen.saveRect(r.x1, r.y1, r.x2, r.y2, buffer.data());
        screen.restoreRect(r.x1, r.y1, r.x2, r.y2, buffer.data());
    }
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(8, 0xEE));
    EXPECT_EQ(videoMemory(), before);
}

// A rectangle with no column on the page copies nothing, so its buffer may be
// an empty one with no address. The last case is the fuzzer's.
TEST(SaveRect, NothingOnThePageNeedsNoBuffer) {
    markCells();
    TextScreen screen;
    const std::vector<std::uint8_t> before = videoMemory();
    for (const CellRect r : {CellRect{85, 5, 90, 9}, CellRect{80, 0, 81, 25}, CellRect{90, 3, 20, 9},
                             CellRect{256, 0, 65280, 221}}) {
        std::vector<std::uint8_t> none;
        screen.saveRect(r.x1, r.y1, r.x2, r.y2, none.data());
        screen.restoreRect(r.x1, r.y1, r.x2, r.y2, none.data());
    }
    EXPECT_EQ(videoMemory(), before);
}

}  // namespace
