#pragma once
// The frame every screen of the tour shares: a title bar on row 1, the body
// in white on blue, and row 25 saying which key does what.

#include <cstdint>
#include <initializer_list>

namespace tour {

inline constexpr std::uint8_t kBodyAttr = 0x17;
inline constexpr std::uint8_t kNoteAttr = 0x1E;

struct KeyHint {
    const char* key;
    const char* does;
};

// Blanks the page being written and draws the title bar and the key hints.
void openScreen(const char* title, std::initializer_list<KeyHint> keys);
void showKeys(std::initializer_list<KeyHint> keys);
// Blanks the row in the body colour and leaves the cursor at its column 1.
void clearRow(int row);
// Prints the markup text at column 3 of the row, after blanking the row.
void sayAt(int row, const char* text);

// Outside the line editor the hardware cursor is out of the way.
void hideCursor();

}  // namespace tour
