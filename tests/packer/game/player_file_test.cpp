// The size test: whole records, at least one, at most as many as the game
// can number; sizes are 64-bit and never cut.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "packer/game/player_file.h"

namespace {

// Checks sizeProblem and describeSize with one table each, on both sides of every limit: one
// record of 236 bytes, a whole number of records, and 32768 records. The classifier gives one
// failure for a broken multiple and for too many records, so only the wording tells them apart.
TEST(SizeTest, ClassifiesEverySize) {
    struct Case {
        std::int64_t size;
        std::optional<Failure> expected;
    };
    const std::int64_t k4GiB = std::int64_t{1} << 32;
    // The 236 * (k4GiB / 236 + 1) entry is 4294967304, a whole number of records just past 4 GiB,
    // so it fails on the count and not on a remainder.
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

TEST(SizeTest, TellsTheOperatorWhatIsWrongWithTheSize) {
    struct Case {
        std::int64_t size;
        std::string text;
    };
    // 7733249 bytes is over the limit and also leaves a remainder of 1; the text names the
    // remainder, so the count is told only for whole records, as with 32769.
    const Case cases[] = {
        {0, "0 bytes is less than one 236-byte record"},
        {235, "235 bytes is less than one 236-byte record"},
        {237, "237 bytes is not a whole number of 236-byte records"},
        {236 * 32768 + 1, "7733249 bytes is not a whole number of 236-byte records"},
        {236 * 32769, "32769 records are more than the 32768 the game can number"},
        {(std::int64_t{1} << 32) + 236, "4294967532 bytes is not a whole number of 236-byte records"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeSize(c.size), c.text) << c.size;
}

}  // namespace
