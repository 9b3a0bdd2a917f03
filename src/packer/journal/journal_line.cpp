/*
 * Turns a list of words into one journal line and back. Writing escapes each word, joins them with
 * blanks and appends a CRC-32 of the escaped text. Reading checks that sum first, then splits at
 * the blanks and decodes each piece. Escaping comes before joining, so a blank in the text can
 * only be a separator.
 */
#include "packer/journal/journal_line.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "packer/base/checksum.h"

namespace {

constexpr std::size_t kChecksumDigits = 8;

std::string checksumOf(std::string_view text) {
    char digits[kChecksumDigits + 1];
    std::snprintf(digits, sizeof digits, "%08x", crc32(text));
    return digits;
}

// Tested as unsigned: were char signed, bytes from 0x80 up would be negative and count as control
// characters.
bool needsEscape(unsigned char c) { return c <= ' ' || c == '%' || c == 0x7F; }

std::string escaped(const std::string& word) {
    std::string out;
    for (const char c : word) {
        if (needsEscape(static_cast<unsigned char>(c))) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// Takes upper-case digits only, as escaped() writes them; "%2f" is refused.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescaped(std::string_view word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            out += word[i];
            continue;
        }
        // Both digits must be there: "%4" at the end of a word fails, as 0 + 2 >= 2, while "%41"
        // passes.
        if (i + 2 >= word.size()) return std::nullopt;
        const int high = hexValue(word[i + 1]);
        const int low = hexValue(word[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

}  // namespace

// A blank between every two words, so an empty word, even the first, keeps its place.
std::string journalLine(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += ' ';
        text += escaped(words[i]);
    }
    return text + ' ' + checksumOf(text) + '\n';
}

// The words' text may be empty: a line of one empty word is a blank and the checksum.
std::optional<std::vector<std::string>> journalWords(std::string_view line) {
    if (line.size() < kChecksumDigits + 1 || line[line.size() - kChecksumDigits - 1] != ' ') return std::nullopt;
    const std::string_view text = line.substr(0, line.size() - kChecksumDigits - 1);
    if (line.substr(text.size() + 1) != checksumOf(text)) return std::nullopt;
    std::vector<std::string> words;
    std::size_t start = 0;
    // With <= a trailing blank still yields its empty last word: for "a " the second round starts
    // at 2, the text's size, and adds "".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        std::optional<std::string> word = unescaped(text.substr(start, end - start));
        if (!word) return std::nullopt;
        words.push_back(std::move(*word));
        start = end + 1;
    }
    return words;
}
