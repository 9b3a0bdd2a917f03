#pragma once
// Reading the emulated PC's text page 0 and BIOS cursor directly, by 1-based
// column and row, for tests of what the console wrote.

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/pc/machine.h"

namespace page_view {

inline std::uint8_t* cellAt(int column, int row) {
    return pc::machine().video().page(0) + ((row - 1) * 80 + (column - 1)) * 2;
}

inline std::uint8_t charAt(int column, int row) { return cellAt(column, row)[0]; }
inline std::uint8_t attrAt(int column, int row) { return cellAt(column, row)[1]; }

// The characters of `count` cells from (column, row) on, in page order.
inline std::string textAt(int column, int row, int count) {
    std::string text;
    const std::uint8_t* cell = cellAt(column, row);
    for (int i = 0; i < count; ++i) text += static_cast<char>(cell[i * 2]);
    return text;
}

inline std::string rowText(int row) { return textAt(1, row, 80); }

// True when every cell of the row holds ch in attribute a.
inline bool rowIs(int row, std::uint8_t ch, std::uint8_t a) {
    for (int c = 1; c <= 80; ++c) {
        if (charAt(c, row) != ch || attrAt(c, row) != a) return false;
    }
    return true;
}

// Fills row r with the character 'A' + r - 1 in attribute r, so moved rows can be told apart.
inline void markRows() {
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            cellAt(c, r)[0] = static_cast<std::uint8_t>('A' + r - 1);
            cellAt(c, r)[1] = static_cast<std::uint8_t>(r);
        }
    }
}

inline bool rowIsMark(int row, int mark) {
    return rowIs(row, static_cast<std::uint8_t>('A' + mark - 1), static_cast<std::uint8_t>(mark));
}

// The BIOS cursor of page 0, 1-based.
struct Position {
    int column;
    int row;
    bool operator==(const Position&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Position& p) {
        return out << "(" << p.column << ", " << p.row << ")";
    }
};

inline Position hardwareCursor() {
    const pc::CursorPosition p = pc::machine().video().cursor(0);
    return {p.column + 1, p.row + 1};
}

inline void setHardwareCursor(int column, int row) {
    pc::Registers r;
    r.ah = 0x02;
    r.dh = static_cast<std::uint8_t>(row - 1);
    r.dl = static_cast<std::uint8_t>(column - 1);
    pc::int10h(r);
}

}  // namespace page_view
