#pragma once
// The codes a markup text carries: attribute codes "@XY@" (background and
// foreground as upper-case hex digits) and colour codes, a backtick and one of
// "1" to "9", "0", "!", "@", "#", "$", "%". The printers are TextScreen's
// printMarkup, markupLength, putChar and putString.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/screen.h"

namespace markup {

inline constexpr std::size_t kAttributeCodeBytes = 4;
inline constexpr std::size_t kColourCodeBytes = 2;

// Rows that the printers blank by scrolling get light grey on black.
inline constexpr std::uint8_t kBlankRowAttr = 0x07;

struct AttributeCode {
    std::uint8_t background;
    std::uint8_t foreground;
};

// The complete attribute code that begins at text, if one does. Reads no
// further than text's terminating zero.
std::optional<AttributeCode> attributeCodeAt(const std::uint8_t* text);

// The foreground of the colour code that begins at text, if one does.
std::optional<std::uint8_t> colourCodeAt(const std::uint8_t* text);

}  // namespace markup
