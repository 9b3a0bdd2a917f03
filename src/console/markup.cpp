// Reading the codes of a markup text, and the count of what it shows.

#include "console/markup.h"

#include <cstring>

namespace markup {
namespace {

constexpr std::uint8_t kCodeMark = '@';
constexpr std::uint8_t kColourMark = '`';
// The colour code characters in the order of the colours 1 to 15 they set.
constexpr char kColourCharacters[] = "1234567890!@#$%";

// Upper-case hexadecimal only: "@1f@" is text, not a code.
std::optional<std::uint8_t> digitValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

}  // namespace

// Each byte is looked at only when the ones before it matched, so a text that
// ends inside a code is never read past its zero.
std::optional<AttributeCode> attributeCodeAt(const std::uint8_t* text) {
    if (text[0] != kCodeMark) return std::nullopt;
    const std::optional<std::uint8_t> background = digitValue(text[1]);
    if (!background) return std::nullopt;
    const std::optional<std::uint8_t> foreground = digitValue(text[2]);
    if (!foreground || text[3] != kCodeMark) return std::nullopt;
    return AttributeCode{*background, *foreground};
}

std::optional<std::uint8_t> colourCodeAt(const std::uint8_t* text) {
    if (text[0] != kColourMark || text[1] == 0) return std::nullopt;
    const char* found = std::strchr(kColourCharacters, text[1]);
    if (found == nullptr) return std::nullopt;
    return static_cast<std::uint8_t>(found - kColourCharacters + 1);
}

}  // namespace markup

// Only attribute codes are left out: a colour code counts as two characters.
std::uint16_t TextScreen::markupLength(const char* text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    std::uint16_t count = 0;
    for (std::size_t i = 0; bytes[i] != 0;) {
        if (markup::attributeCodeAt(bytes + i)) {
            i += markup::kAttributeCodeBytes;
        } else {
            ++count;
            ++i;
        }
    }
    return count;
}
