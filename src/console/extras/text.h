#pragma once
// Small text helpers of the console that need no screen object.

#include <cstdint>

// "Yes" for 5, "No" for 0, null for every other value.
const char* yesNoText(std::uint16_t value);

// Ends text at index min(lengthA, lengthB), whether or not it was longer, so
// the buffer holds at least that many bytes + 1. Always 1.
std::uint16_t truncateText(char* text, std::uint8_t lengthA, std::uint8_t lengthB);
