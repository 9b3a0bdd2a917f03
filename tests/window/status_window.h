#pragma once
// The packing run's status window, the worked example the window tests check
// against: frame columns 11 to 67 and rows 7 to 11, 0-based.

#include "page_model.h"
#include "window/window.h"

namespace status_window {

inline constexpr WindowRect kRect{12, 8, 68, 12};
inline constexpr TextWindow::FrameBytes kChars{0xDA, 0xC4, 0xBF, 0xB3, 0x20, 0xB3, 0xC0, 0xC4, 0xD9};
inline constexpr TextWindow::FrameBytes kAttrs{0x10, 0x19, 0x19, 0x10, 0x17, 0x19, 0x10, 0x10, 0x19};
inline constexpr WindowStyle kStyle{0xDB, 0x08, 1, 1, 0x07, 0x20};
inline constexpr char kTitle[] = "@10@[@1F@ Dorvane Status @19@]";

inline TextWindow make(WindowStyle style = kStyle, std::uint8_t saveUnder = 1) {
    return TextWindow(kRect, kChars, kAttrs, style, kTitle, saveUnder);
}

// The window as draw paints it over `page`, by default at its own place.
// Elsewhere its 18-character title starts at left + (right - left) / 2 - 9;
// windows narrower than 21 columns are taken to have no room for it at all.
inline page_model::Page drawnOver(page_model::Page page, int left = 11, int top = 7, int right = 67, int bottom = 11) {
    page.frame(kChars, kAttrs, left, top, right, bottom);
    if (right - left >= 20) {
        const int title = left + (right - left) / 2 - 9;
        page.putText(title, top, "[", 0x10);
        page.putText(title + 1, top, " Dorvane Status ", 0x1F);
        page.putText(title + 17, top, "]", 0x19);
    }
    for (int y = top + 1; y <= bottom; ++y) page.recolour(right + 1, y, 2, 0x08);
    page.recolour(left + 2, bottom + 1, right - left + 1, 0x08);
    return page;
}

}  // namespace status_window
