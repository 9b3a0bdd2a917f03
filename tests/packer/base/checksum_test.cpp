// CRC-32 as zip and PNG compute it: the journal's checksums must match what
// any other tool says of the same bytes, however the bytes are cut up.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packer/base/checksum.h"

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string allBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// Long enough to be folded many times over, with or without a tail.
std::string pattern(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 31 + 7) % 251);
    return bytes;
}

TEST(Crc32, MatchesTheKnownValues) {
    struct Case {
        std::string bytes;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
        {std::string(32, '\xFF'), 0xFF6CAB0Bu},
        {allBytes(), 0x29058C73u},
        {pattern(100000), 0x681736FCu},
        {pattern(100003), 0xE5EA8637u},
    };
    for (const Case& c : cases) EXPECT_EQ(crc32(c.bytes), c.crc) << c.bytes.size() << " bytes";
}

// Every place a read may end and every alignment the bytes may start at.
TEST(Crc32, ContinuesAcrossAnySplitAndAlignment) {
    const std::string text = allBytes() + "The quick brown fox jumps over the lazy dog";
    for (std::size_t start = 0; start < 9; ++start) {
        const std::span<const std::uint8_t> bytes = bytesOf(text).subspan(start);
        const std::uint32_t whole = crc32(kCrcStart, bytes);
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            const std::uint32_t first = crc32(kCrcStart, bytes.first(cut));
            ASSERT_EQ(crc32(first, bytes.subspan(cut)), whole) << "from " << start << ", cut at " << cut;
        }
    }
}

}  // namespace
