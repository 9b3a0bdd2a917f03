// Text helpers: the yes/no name of a value and three cuts and counts of a text.

#include "console/extras/text.h"

#include <algorithm>
#include <cstring>

#include "console/screen.h"

namespace {

constexpr std::uint16_t kYesValue = 5;
constexpr std::uint16_t kNoValue = 0;
constexpr std::uint16_t kLengthBound = 30000;

}  // namespace

const char* yesNoText(std::uint16_t value) {
    if (value == kYesValue) return "Yes";
    if (value == kNoValue) return "No";
    return nullptr;
}

std::uint16_t truncateText(char* text, std::uint8_t lengthA, std::uint8_t lengthB) {
    text[std::min(lengthA, lengthB)] = 0;
    return 1;
}

void TextScreen::cutAtLineEnd(char* text) {
    char* lineEnd = std::strpbrk(text, "\r\n");
    if (lineEnd != nullptr) *lineEnd = 0;
}

// The count stops at the terminating zero, or after 30000 bytes without one,
// so no byte beyond either is read.
std::uint16_t TextScreen::boundedLength(const char* text) {
    std::uint16_t count = 0;
    while (count < kLengthBound && text[count] != 0) ++count;
    return count;
}
