#pragma once
// The emulated PC's video memory as the window tests compare it: all four
// pages with the gaps between them, cells of page 0 addressed 0-based
// (column x, row y) as the window code addresses them. Expected pages are
// built from a copy with the few drawing helpers below, which skip cells
// beyond the page's right and bottom edges as the windows do.

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"
#include "window/window.h"

namespace page_model {

struct Page {
    std::vector<std::uint8_t> bytes;

    std::uint8_t ch(int x, int y) const { return bytes[(y * 80 + x) * 2]; }
    std::uint8_t attr(int x, int y) const { return bytes[(y * 80 + x) * 2 + 1]; }
    static bool onPage(int x, int y) { return x < 80 && y < 25; }
    void put(int x, int y, std::uint8_t c, std::uint8_t a) {
        if (!onPage(x, y)) return;
        bytes[(y * 80 + x) * 2] = c;
        bytes[(y * 80 + x) * 2 + 1] = a;
    }
    void putRun(int x, int y, int count, std::uint8_t c, std::uint8_t a) {
        for (int i = 0; i < count; ++i) put(x + i, y, c, a);
    }
    void putText(int x, int y, std::string_view text, std::uint8_t a) {
        for (std::size_t i = 0; i < text.size(); ++i) put(x + static_cast<int>(i), y, static_cast<std::uint8_t>(text[i]), a);
    }
    void recolour(int x, int y, int count, std::uint8_t a) {
        for (int i = 0; i < count; ++i) {
            if (onPage(x + i, y)) bytes[(y * 80 + x + i) * 2 + 1] = a;
        }
    }
    // A bare frame with inclusive corners, as the animations draw it.
    void frame(const TextWindow::FrameBytes& chars, const TextWindow::FrameBytes& attrs, int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y) {
            const std::size_t first = y == y1 ? kTopLeft : y == y2 ? kBottomLeft : kLeftEdge;
            put(x1, y, chars[first], attrs[first]);
            putRun(x1 + 1, y, x2 - x1 - 1, chars[first + 1], attrs[first + 1]);
            put(x2, y, chars[first + 2], attrs[first + 2]);
        }
    }
};

inline Page shown() {
    const std::uint8_t* first = pc::machine().video().page(0);
    return {{first, first + pc::kTextPages * pc::kPageStride}};
}

// Every cell of page 0 different from its neighbours and from what the
// windows write: the character from the column, the attribute from the row.
inline Page fillPattern(std::uint8_t salt = 0) {
    std::uint8_t* page = pc::machine().video().page(0);
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 80; ++x) {
            page[(y * 80 + x) * 2] = static_cast<std::uint8_t>('0' + (x + salt) % 75);
            page[(y * 80 + x) * 2 + 1] = static_cast<std::uint8_t>(0xA0 + (y + salt) % 16);
        }
    }
    return shown();
}

// Names the first cell (or byte beyond page 0's cells) that differs.
inline testing::AssertionResult samePage(const Page& actual, const Page& expected) {
    for (std::size_t i = 0; i < actual.bytes.size(); ++i) {
        if (actual.bytes[i] == expected.bytes[i]) continue;
        if (i >= pc::kPageBytes) return testing::AssertionFailure() << "video memory byte " << i << " changed";
        const int x = static_cast<int>(i / 2 % 80);
        const int y = static_cast<int>(i / 160);
        return testing::AssertionFailure() << "cell (" << x << ", " << y << ") is " << std::hex << int{actual.ch(x, y)}
                                           << "/" << int{actual.attr(x, y)} << ", expected " << int{expected.ch(x, y)}
                                           << "/" << int{expected.attr(x, y)};
    }
    return testing::AssertionSuccess();
}

}  // namespace page_model
