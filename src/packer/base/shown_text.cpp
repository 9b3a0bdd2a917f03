/*
 * Escapes bytes in one pass; shownLine adds its newline after the escaping, so that newline stays
 * a real line end.
 */
#include "packer/base/shown_text.h"

#include <cstddef>

namespace {

bool printable(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

// The first character the byte at `at` is shown with: a backslash before it
// must then be doubled.
bool startsEscapeLike(std::string_view text, std::size_t at) {
    // A backslash that ends the text stays single.
    if (at >= text.size()) return false;
    const auto byte = static_cast<unsigned char>(text[at]);
    // An unprintable byte counts because its own escape starts with a backslash: a backslash
    // before 0x0A gives \\\x0a, while a single one would read back as a backslash and the text
    // x0a.
    return byte == 'x' || byte == '\\' || !printable(byte);
}

}  // namespace

std::string shownText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (!printable(byte)) {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0x0F];
        } else if (byte == '\\' && startsEscapeLike(text, at + 1)) {
            shown += "\\\\";
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

std::string shownLine(std::string_view text) { return shownText(text) + "\n"; }
