// Slides and rotations of a rectangle of cells. The rectangle is copied out
// once, shifted as a packed copy with block moves, and copied back once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/rect.h"
#include "console/screen.h"

namespace {

constexpr std::size_t kCellBytes = 2;

bool isDirection(SlideDirection d) { return d >= SlideDirection::Up && d <= SlideDirection::Right; }

// `count` units of `unit` bytes in a row: the copy's rows for a shift up or
// down, or one row's cells for a shift left or right.
struct Run {
    std::uint8_t* first;
    std::size_t unit;
    std::size_t count;
};

// Moves the run by n units (at most count) towards its start (up, left) or its end.
void shiftRun(const Run& run, std::size_t n, bool towardsStart) {
    const std::size_t gap = run.unit * n;
    const std::size_t kept = run.unit * (run.count - n);
    if (towardsStart) {
        std::memmove(run.first, run.first + gap, kept);
    } else {
        std::memmove(run.first + gap, run.first, kept);
    }
}

// The n units that shiftRun pushes out, before the move.
std::uint8_t* leaving(const Run& run, std::size_t n, bool towardsStart) {
    return towardsStart ? run.first : run.first + run.unit * (run.count - n);
}

// The n units that shiftRun leaves open, after the move.
std::uint8_t* vacated(const Run& run, std::size_t n, bool towardsStart) {
    return towardsStart ? run.first + run.unit * (run.count - n) : run.first;
}

// Copies the region into regionBuffer, hands `shift` each run of the copy
// with its direction, and copies the result back. The region is cut to the
// page first, so its copy fits the buffer; none of it on the page does nothing.
template <typename Shift>
void shiftRegion(TextScreen& screen, CellRect given, SlideDirection direction, Shift shift) {
    const CellRect r = clipToPage(given, screen.columns, screen.rows);
    if (!isDirection(direction) || r.x1 >= r.x2 || r.y1 >= r.y2) return;
    std::uint8_t* copy = screen.regionBuffer.get();
    const std::size_t width = r.x2 - r.x1;
    const std::size_t height = r.y2 - r.y1;
    const bool towardsStart = direction == SlideDirection::Up || direction == SlideDirection::Left;
    screen.saveRect(r.x1, r.y1, r.x2, r.y2, copy);
    if (direction == SlideDirection::Up || direction == SlideDirection::Down) {
        shift(Run{copy, width * kCellBytes, height}, towardsStart);
    } else {
        for (std::size_t row = 0; row < height; ++row) {
            shift(Run{copy + row * width * kCellBytes, kCellBytes, width}, towardsStart);
        }
    }
    screen.restoreRect(r.x1, r.y1, r.x2, r.y2, copy);
}

}  // namespace

// An n beyond the region blanks all of it.
void TextScreen::slideRegion(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                             std::uint16_t n, SlideDirection direction) {
    shiftRegion(*this, CellRect{left, top, right, bottom}, direction, [this, n](const Run& run, bool towardsStart) {
        const std::size_t k = std::min<std::size_t>(n, run.count);
        shiftRun(run, k, towardsStart);
        fillCells(vacated(run, k, towardsStart), ' ', static_cast<std::uint16_t>(run.unit * k));
    });
}

// An n beyond the region goes round more than once: only n modulo its size counts.
void TextScreen::rotateRegion(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                              std::uint16_t n, SlideDirection direction) {
    std::uint8_t* wrapping = rotateBuffer.get();
    shiftRegion(*this, CellRect{left, top, right, bottom}, direction,
                [n, wrapping](const Run& run, bool towardsStart) {
                    const std::size_t k = n % run.count;
                    std::memcpy(wrapping, leaving(run, k, towardsStart), run.unit * k);
                    shiftRun(run, k, towardsStart);
                    std::memcpy(vacated(run, k, towardsStart), wrapping, run.unit * k);
                });
}
