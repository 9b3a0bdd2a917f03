// The size test: whole records, at least one, at most as many as the game
// can number; sizes are 64-bit and never cut.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "packer/player_file.h"

namespace {

TEST(SizeTest, ClassifiesEverySize) {
    struct Case {
        std::int64_t size;
        std::optional<Failure> expected;
    };
    const std::int64_t k4GiB = std::int64_t{1} << 32;
    // The limits are one record (236) and 32768 records (7733248 bytes), both allowed. The product
    // with k4GiB / 236 + 1 is 4294967304, a whole number of records just 8 bytes past 4 GiB: it
    // must fail for its count, where a size cut to 32 bits would read as 8 and count as too small.
    const Case cases[] = {
        {-1, Failure::SmallerThanRecord},
        {0, Failure::SmallerThanRecord},
        {235, Failure::SmallerThanRecord},
        {236, std::nullopt},
        {237, Failure::WrongPlayerFileSize},
        {471, Failure::WrongPlayerFileSize},
        {472, std::nullopt},
        {236 * 32768, std::nullopt},
        {236 * 32769, Failure::WrongPlayerFileSize},
        {236 * 32768 + 1, Failure::WrongPlayerFileSize},
        // Cut to 32 bits this would be one record.
        {k4GiB + 236, Failure::WrongPlayerFileSize},
        {236 * (k4GiB / 236 + 1), Failure::WrongPlayerFileSize},
        {INT64_MAX, Failure::WrongPlayerFileSize},
    };
    for (const Case& c : cases) EXPECT_EQ(sizeProblem(c.size), c.expected) << c.size;
}

}  // namespace
