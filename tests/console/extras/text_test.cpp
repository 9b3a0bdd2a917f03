/*
 * Exercises small text helpers at their boundaries: the wording of a yes or no value, two ways of
 * ending a text early in place, and a length count with an upper limit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/extras/text.h"
#include "console/screen.h"

namespace {

TEST(YesNoText, FiveIsYesZeroIsNoAndOthersNull) {
    EXPECT_STREQ(yesNoText(5), "Yes");
    EXPECT_STREQ(yesNoText(0), "No");
    for (std::uint16_t value : {1, 4, 6, 65535}) EXPECT_EQ(yesNoText(value), nullptr) << value;
}

TEST(TruncateText, WritesTheZeroAtTheSmallerLength) {
    struct Case {
        std::uint8_t lengthA;
        std::uint8_t lengthB;
        std::size_t zeroAt;
    };
    for (const Case c : {Case{4, 7, 4}, Case{7, 4, 4}, Case{200, 12, 12}, Case{0, 255, 0}, Case{10, 10, 10}}) {
        // Longer than the largest smaller length used, 12, so the zero written there stays inside
        // the buffer.
        std::vector<char> text(16, 'Z');
        std::memcpy(text.data(), "0123456789", 11);
        EXPECT_EQ(truncateText(text.data(), c.lengthA, c.lengthB), 1);
        EXPECT_EQ(text[c.zeroAt], 0) << int{c.lengthA} << " " << int{c.lengthB};
        // A zero placed behind the text's own end changes nothing visible: for 200 and 12 it goes
        // to index 12, but the text still ends at 10.
        EXPECT_EQ(std::strlen(text.data()), std::min<std::size_t>(c.zeroAt, 10));
        if (c.zeroAt > 10) {
            EXPECT_EQ(text[c.zeroAt - 1], 'Z') << "only the one byte is written";
        }
    }
}

TEST(CutAtLineEnd, EndsTheTextAtTheFirstLineFeedOrCarriageReturn) {
    struct Case {
        const char* text;
        const char* cut;
    };
    for (const Case c : {Case{"abc\r\n", "abc"}, Case{"\n", ""}, Case{"ab\ncd\r", "ab"}, Case{"ab\rcd\n", "ab"},
                         Case{"no line end", "no line end"}, Case{"", ""}}) {
        std::string text = c.text;
        TextScreen::cutAtLineEnd(text.data());
        // Compared as a C string, because the std::string keeps its old size with the zero inside
        // it.
        EXPECT_STREQ(text.c_str(), c.cut);
    }
}

// A text without a zero among its first 30000 bytes counts 30000, and nothing
// past them is read (the block ends there).
TEST(BoundedLength, CountsToTheZeroOrTheBound) {
    struct Case {
        std::size_t characters;
        std::size_t blockBytes;
        std::uint16_t length;
    };
    for (const Case c : {Case{0, 1, 0}, Case{5, 6, 5}, Case{29999, 30000, 29999}, Case{30000, 30001, 30000},
                         Case{30000, 30000, 30000}, Case{30001, 30002, 30000}}) {
        std::vector<char> block(c.blockBytes, 'x');
        // With 30000 characters in 30000 bytes there is no room for a zero, so the count has to
        // stop by its limit.
        if (c.characters < c.blockBytes) block[c.characters] = 0;
        EXPECT_EQ(TextScreen::boundedLength(block.data()), c.length) << c.characters;
    }
}

}  // namespace
