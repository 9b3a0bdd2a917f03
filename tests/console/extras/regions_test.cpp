/*
 * Checks slideRegion and rotateRegion of TextScreen against a plain model of the same shift. A
 * case fills text memory with marks, makes the real call through shift, and compares the memory
 * afterwards with what shifted works out from the marks kept in the fixture. Comparing the whole
 * memory and not just the rectangle also catches writes beside the region or past the page. The
 * screen's attribute has to stay kAttr throughout, because the model blanks cells in that
 * attribute.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/page_view.h"
#include "console/screen.h"
#include "platform/pc/machine.h"

namespace {

using page_view::attrAt;
using page_view::cellAt;
using page_view::textAt;

enum class Kind { Slide, Rotate };

// 0-based, with right and bottom exclusive: {79, 24, 80, 25} is the bottom right cell alone. A
// value-initialised Rect has no width or height, so shifted leaves memory as it was.
struct Rect {
    std::uint16_t left, top, right, bottom;
};

constexpr std::uint8_t kAttr = 0x5C;
constexpr std::size_t kMemoryBytes = pc::kTextPages * pc::kPageStride;

const auto Up = SlideDirection::Up;
const auto Down = SlideDirection::Down;
const auto Left = SlideDirection::Left;
const auto Right = SlideDirection::Right;

std::vector<std::uint8_t> textMemory() {
    const std::uint8_t* m = pc::machine().video().page(0);
    return {m, m + kMemoryBytes};
}

// All four pages and the gaps between them with a different character or
// attribute in every cell, so any cell moved the wrong way shows.
std::vector<std::uint8_t> markedMemory() {
    std::vector<std::uint8_t> memory(kMemoryBytes);
    for (std::size_t i = 0; i < kMemoryBytes; i += 2) {
        // The character starts over after 90 cells and the attribute then goes up by one: cell 0
        // is '!' with 0, cell 90 is '!' with 1, cell 95 is '&' with 1.
        memory[i] = static_cast<std::uint8_t>('!' + i / 2 % 90);
        memory[i + 1] = static_cast<std::uint8_t>(i / 2 / 90);
    }
    return memory;
}

// Page 0 as it should be after the shift, worked out cell by cell: each cell
// of the region takes the cell that the shift brings to it, or a blank.
std::vector<std::uint8_t> shifted(std::vector<std::uint8_t> memory, Kind kind, Rect r, int n, SlideDirection d) {
    // Sources are read from this copy. Reading from memory itself would pick up cells the loop has
    // already replaced whenever source and target overlap.
    const std::vector<std::uint8_t> before = memory;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // The source lies against the direction of movement: sliding left by 3, column 0 takes
            // column 3, so n is added for Left and Up and subtracted for Right and Down.
            int si = i + (d == Left ? n : d == Right ? -n : 0);
            int sj = j + (d == Up ? n : d == Down ? -n : 0);
            const std::size_t to = ((r.top + j) * 80 + r.left + i) * 2;
            if (kind == Kind::Rotate) {
                // The remainder of a negative number is negative in C++, hence the added width.
                // Rotating right by 5 in a width of 8, column 0 gives -5, then 3. A width or
                // height of 0 never gets here, as the loops do not run.
                si = (si % w + w) % w;
                sj = (sj % h + h) % h;
            } else if (si < 0 || si >= w || sj < 0 || sj >= h) {
                // The source fell outside the region, so nothing is brought in from the cells
                // around it. Sliding left by 3 in a width of 8 blanks columns 5 to 7.
                memory[to] = ' ';
                memory[to + 1] = kAttr;
                continue;
            }
            const std::size_t from = ((r.top + sj) * 80 + r.left + si) * 2;
            memory[to] = before[from];
            memory[to + 1] = before[from + 1];
        }
    }
    return memory;
}

void shift(TextScreen& screen, Kind kind, Rect r, std::uint16_t n, SlideDirection d) {
    if (kind == Kind::Slide) {
        screen.slideRegion(r.left, r.top, r.right, r.bottom, n, d);
    } else {
        screen.rotateRegion(r.left, r.top, r.right, r.bottom, n, d);
    }
}

class Region : public testing::Test {
protected:
    void SetUp() override {
        // Puts the cursor at offset (2 * 80 + 32) * 2 = 384, away from the start, so that a shift
        // which moved or reset it would be noticed.
        screen.gotoXY(33, 3);
        marked = markedMemory();
        screen.setAttr(kAttr);
    }

    // Rewrites the pages and the gaps, so a case does not start from what the one before it left.
    // The screen's cursor and attribute are not touched.
    void resetPages() { std::copy(marked.begin(), marked.end(), pc::machine().video().page(0)); }

    std::vector<std::uint8_t> marked;
    TextScreen screen;
};

TEST_F(Region, ShiftsMoveTheRegionAndLeaveEverythingAroundIt) {
    struct Case {
        const char* name;
        Kind kind;
        Rect rect;
        std::uint16_t n;
        SlideDirection direction;
    };
    const Case cases[] = {
        {"slide up one", Kind::Slide, {10, 5, 20, 8}, 1, Up},
        {"slide down two", Kind::Slide, {10, 5, 20, 8}, 2, Down},
        {"slide left three", Kind::Slide, {3, 0, 11, 4}, 3, Left},
        {"slide right one at the page's corner", Kind::Slide, {70, 20, 80, 25}, 1, Right},
        {"slide by the full height", Kind::Slide, {10, 5, 20, 8}, 3, Up},
        {"slide by the full width", Kind::Slide, {10, 5, 20, 8}, 10, Right},
        {"slide by 0", Kind::Slide, {10, 5, 20, 8}, 0, Left},
        {"slide the whole page down one", Kind::Slide, {0, 0, 80, 25}, 1, Down},
        {"rotate up one", Kind::Rotate, {10, 5, 20, 8}, 1, Up},
        {"rotate the whole page down two", Kind::Rotate, {0, 0, 80, 25}, 2, Down},
        {"rotate left three", Kind::Rotate, {3, 0, 11, 4}, 3, Left},
        {"rotate right five", Kind::Rotate, {40, 12, 48, 13}, 5, Right},
        {"rotate by the full height", Kind::Rotate, {10, 5, 20, 8}, 3, Down},
        {"rotate by the full width", Kind::Rotate, {10, 5, 20, 8}, 10, Left},
        {"rotate by 0", Kind::Rotate, {10, 5, 20, 8}, 0, Right},
        {"rotate one cell", Kind::Rotate, {79, 24, 80, 25}, 1, Up},
    };
    for (const Case& c : cases) {
        resetPages();
        // Read just before the shift, since the comparison below needs the emulated clock to stand
        // still for the length of the call.
        const pc::Nanos start = pc::machine().timing().clock().now();
        shift(screen, c.kind, c.rect, c.n, c.direction);
        EXPECT_EQ(textMemory(), shifted(marked, c.kind, c.rect, c.n, c.direction)) << c.name;
        EXPECT_EQ(screen.cursor, (2 * 80 + 32) * 2) << c.name;
        EXPECT_EQ(pc::machine().timing().clock().now(), start) << c.name << ": no retrace wait";
    }
}

TEST_F(Region, ARowOfFourRotatesByOneCellEachWayWithItsAttributes) {
    const char* const letters = "ABCD";
    for (int i = 0; i < 4; ++i) {
        cellAt(1 + i, 1)[0] = static_cast<std::uint8_t>(letters[i]);
        cellAt(1 + i, 1)[1] = static_cast<std::uint8_t>(0x10 + i);
    }
    // Letters and attributes must travel together: A to D start with 0x10 to 0x13, so after one
    // step left B brings 0x11 to column 1 and A takes 0x10 to column 4.
    screen.rotateRegion(0, 0, 4, 1, 1, Left);
    EXPECT_EQ(textAt(1, 1, 4), "BCDA");
    EXPECT_EQ(attrAt(1, 1), 0x11);
    EXPECT_EQ(attrAt(4, 1), 0x10);
    screen.rotateRegion(0, 0, 4, 1, 1, Right);
    // The first step right undoes the step left, and this second one brings D with 0x13 round to
    // column 1.
    screen.rotateRegion(0, 0, 4, 1, 1, Right);
    EXPECT_EQ(textAt(1, 1, 4), "DABC");
    EXPECT_EQ(attrAt(1, 1), 0x13);
}

// Regions reaching off the page are cut at its edge, an n beyond a slide's
// region blanks it, one beyond a rotation's goes round.
TEST_F(Region, OutOfRangeArgumentsAreClippedOrDoNothing) {
    struct Case {
        const char* name;
        Kind kind;
        Rect given;
        std::uint16_t n;
        SlideDirection direction;
        Rect effective;  // an empty one: nothing changes
        // The distance left after the limits are applied. A slide stops at the region's size,
        // 0xFFFF becoming 10 for a width of 10; a rotation keeps the remainder, 23 becoming 3.
        int effectiveN;
    };
    const Case cases[] = {
        {"slide direction 0", Kind::Slide, {10, 5, 20, 8}, 1, SlideDirection{0}, {}, 0},
        {"slide direction 5", Kind::Slide, {10, 5, 20, 8}, 1, SlideDirection{5}, {}, 0},
        {"rotate direction 5", Kind::Rotate, {10, 5, 20, 8}, 1, SlideDirection{5}, {}, 0},
        {"empty width", Kind::Slide, {10, 5, 10, 8}, 1, Up, {}, 0},
        {"corners reversed", Kind::Rotate, {20, 8, 10, 5}, 1, Left, {}, 0},
        {"left of the region past the page", Kind::Slide, {80, 5, 90, 8}, 1, Down, {}, 0},
        {"top of the region below the page", Kind::Rotate, {0, 25, 10, 30}, 1, Up, {}, 0},
        {"right and bottom past the page", Kind::Rotate, {75, 22, 200, 0xFFFF}, 1, Down, {75, 22, 80, 25}, 1},
        {"slide by more than the height", Kind::Slide, {10, 5, 20, 8}, 4, Up, {10, 5, 20, 8}, 3},
        {"slide by far more than the width", Kind::Slide, {10, 5, 20, 8}, 0xFFFF, Left, {10, 5, 20, 8}, 10},
        {"rotate by the height and one more", Kind::Rotate, {10, 5, 20, 8}, 4, Down, {10, 5, 20, 8}, 1},
        {"rotate by twice the width and three", Kind::Rotate, {10, 5, 20, 8}, 23, Right, {10, 5, 20, 8}, 3},
    };
    for (const Case& c : cases) {
        resetPages();
        shift(screen, c.kind, c.given, c.n, c.direction);
        // The model gets the effective values because it does no clipping itself and would index
        // past the page with the given ones. With an empty rectangle the direction no longer
        // matters.
        EXPECT_EQ(textMemory(), shifted(marked, c.kind, c.effective, c.effectiveN, c.direction)) << c.name;
    }
}

TEST_F(Region, WorksOnTheOffscreenPageWhileItIsWritten) {
    resetPages();
    screen.selectWritePage(4, 0);
    // Filled after the page is selected, so the block holds the marks whatever the selection did
    // to it. 4000 bytes are the 80 * 25 cells of one page.
    std::copy(marked.begin(), marked.begin() + 4000, screen.offscreenPage.get());
    screen.slideRegion(0, 0, 80, 25, 1, Up);
    // The visible pages must keep their marks, which shows that the slide went to the block alone.
    EXPECT_EQ(textMemory(), marked);
    const std::vector<std::uint8_t> slid = shifted(marked, Kind::Slide, {0, 0, 80, 25}, 1, Up);
    EXPECT_TRUE(std::equal(slid.begin(), slid.begin() + 4000, screen.offscreenPage.get()));
}

}  // namespace
