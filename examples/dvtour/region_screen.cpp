// Region operations: a block of letters slid or rotated by the arrow keys,
// one cell or row per key.

#include <cstdint>

#include "console/extras/key_codes.h"
#include "console/screen.h"
#include "layout.h"
#include "screens.h"

namespace tour {
namespace {

// The region, 0-based with exclusive right and bottom ends.
constexpr std::uint16_t kLeft = 20;
constexpr std::uint16_t kTop = 7;
constexpr std::uint16_t kRight = 60;
// With these ends the region is 40 cells wide and 12 rows high, on screen columns 21 to 60 and
// rows 8 to 19.
constexpr std::uint16_t kBottom = 19;
constexpr std::uint8_t kRegionAttr = 0x07;

void fillRegion() {
    for (std::uint16_t y = kTop; y < kBottom; ++y) {
        // gotoXY counts from 1 and the region from 0, hence the + 1 on both. Each row needs its
        // own start, as putCell simply runs on to the next cell.
        g_screen.gotoXY(kLeft + 1, static_cast<std::uint8_t>(y + 1));
        for (std::uint16_t x = kLeft; x < kRight; ++x) {
            // Each row starts one step further on than the row above, so a shift shows in any
            // direction. On the top row, 27 cells in, n is 27: attribute 0x09 + 6 = 0x0F and
            // letter 'B'.
            const unsigned n = (x - kLeft) + (y - kTop);
            g_screen.setAttr(static_cast<std::uint8_t>(0x09 + n % 7));
            g_screen.putCell(static_cast<std::uint8_t>('A' + n % 26));
        }
    }
}

void showMode(bool rotating) {
    sayAt(5, rotating ? "Mode: @1E@rotate@17@, what leaves at one edge comes back at the other."
                      : "Mode: @1E@slide@17@, what is vacated becomes blank.");
}

// The direction of an arrow key, or 0 for any other key.
SlideDirection directionOf(std::uint16_t key) {
    switch (key) {
    case kUp:
        return SlideDirection::Up;
    case kDown:
        return SlideDirection::Down;
    // The qualifier matters: plain kLeft and kRight in this file are the region's edges, not keys.
    case keys::kLeft:
        return SlideDirection::Left;
    case keys::kRight:
        return SlideDirection::Right;
    default:
        return SlideDirection{0};
    }
}

}  // namespace

void regionScreen() {
    openScreen("region slides and rotations",
               {{"\x18\x19\x1B\x1A", "shift"}, {"Tab", "slide or rotate"}, {"R", "refill"}, {"Esc", "back to the menu"}});
    sayAt(3, "The block is copied out once, shifted in memory and copied back once.");
    bool rotating = true;
    showMode(rotating);
    fillRegion();
    for (;;) {
        const std::uint16_t key = TextScreen::readKey();
        if (key == keys::kEscape) return;
        if (key == '\t') {
            rotating = !rotating;
            showMode(rotating);
        } else if (key == 'r' || key == 'R') {
            // Puts the starting pattern back and leaves the mode as it is.
            fillRegion();
        } else if (rotating) {
            // Keys not handled above land here or in the slide below, arrows or not; directionOf
            // turns the others into 0.
            g_screen.rotateRegion(kLeft, kTop, kRight, kBottom, 1, directionOf(key));
        } else {
            // Set before each slide, because fillRegion and showMode leave other attributes
            // current.
            g_screen.setAttr(kRegionAttr);
            g_screen.slideRegion(kLeft, kTop, kRight, kBottom, 1, directionOf(key));
        }
    }
}

}  // namespace tour
