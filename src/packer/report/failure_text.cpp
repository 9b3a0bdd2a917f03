/*
 * Strips colour codes from markup and builds a failure's error line from the result.
 */
#include "packer/report/failure_text.h"

#include <cstdio>

#include "console/markup.h"

std::string plainText(const char* markup) {
    std::string plain;
    const auto* at = reinterpret_cast<const std::uint8_t*>(markup);
    while (*at != 0) {
        // Both codes are skipped whole; a byte that starts neither is copied.
        if (markup::attributeCodeAt(at)) {
            at += markup::kAttributeCodeBytes;
        } else if (markup::colourCodeAt(at)) {
            at += markup::kColourCodeBytes;
        } else {
            plain += static_cast<char>(*at++);
        }
    }
    return plain;
}

std::string printedNumber(std::int16_t number) {
    // Holds the longest value, "-32768", with its end.
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", number);
    return digits;
}

std::string errorLineText(const FailureRow& row) {
    return "ERROR #" + printedNumber(row.number) + ": " + plainText(row.message) + "...";
}
