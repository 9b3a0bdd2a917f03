// Opening and closing a window: a bare frame grows from the centre frame,
// three columns by three rows, or narrows towards its columns, one step per
// retrace. A window too narrow (or, to open, too flat) to hold the centre
// frame skips the animation.

#include "window/window.h"

namespace {

constexpr int kCentreSpan = 2;

}  // namespace

void TextWindow::explode() {
    if (right - left >= kCentreSpan && bottom - top >= kCentreSpan) growFrame();
    draw();
}

std::uint16_t TextWindow::implode() {
    if (visible == 0) return 1;
    if (right - left >= kCentreSpan) shrinkFrame();
    return hide() == 0 ? 0 : 1;
}

// The top and bottom edges start one step after the sides. The loop ends on
// the move that reaches the window's rectangle, before drawing a frame of
// that size: draw paints it next.
void TextWindow::growFrame() {
    const int half = (right - left) / 2;
    const int vhalf = (bottom - top) / 2;
    auto x1 = static_cast<std::uint8_t>(left + half - 1);
    auto x2 = static_cast<std::uint8_t>(left + half + 1);
    auto y1 = static_cast<std::uint8_t>(top + vhalf - 1);
    auto y2 = static_cast<std::uint8_t>(top + vhalf + 1);
    if (backgroundSaved == 0) saveBackground();
    backgroundSaved = 1;
    for (bool firstStep = true;; firstStep = false) {
        TextScreen::waitRetrace();
        drawFrameAt(x1, y1, x2, y2);
        if (x1 != left) --x1;
        if (x2 != right) ++x2;
        if (!firstStep) {
            if (y1 != top) --y1;
            if (y2 != bottom) ++y2;
        }
        if (TextScreen::keyPressed() != 0) return;
        if (x1 == left && x2 == right && y1 == top && y2 == bottom) return;
    }
}

// Each step first puts back what lay beneath the whole window, shadow
// included. The loop ends on the move that reaches the centre columns.
void TextWindow::shrinkFrame() {
    const int half = (right - left) / 2;
    std::uint8_t x1 = left;
    std::uint8_t x2 = right;
    const auto target1 = static_cast<std::uint8_t>(left + half - 1);
    const auto target2 = static_cast<std::uint8_t>(left + half + 1);
    for (;;) {
        TextScreen::waitRetrace();
        putBackground();
        drawFrameAt(x1, top, x2, bottom);
        if (x1 != target1) ++x1;
        if (x2 != target2) --x2;
        if (TextScreen::keyPressed() != 0) return;
        if (x1 == target1 && x2 == target2) return;
    }
}
