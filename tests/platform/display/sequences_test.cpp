// The window title's bytes: whatever the text holds, one sequence that ends
// where it should and acts on nothing else.

#include "platform/display/sequences.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TitleSequence, TheTextBetweenOscTwoAndStringTerminator) {
    struct Case {
        const char* what;
        std::string title;
        std::string bytes;
    };
    const Case cases[] = {
        {"progress", "dvpack: record 1,234 of 10,000", "\x1b]2;dvpack: record 1,234 of 10,000\x1b\\"},
        {"empty", "", "\x1b]2;\x1b\\"},
        {"an Escape that would end it early", "a\x1b\\b", "\x1b]2;a\\b\x1b\\"},
        {"a bell, a newline and DEL", "a\x07" "b\nc\x7f", "\x1b]2;abc\x1b\\"},
        {"UTF-8 passes whole", "d\xc3\xa9j\xc3\xa0", "\x1b]2;d\xc3\xa9j\xc3\xa0\x1b\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(display::titleSequence(c.title), c.bytes) << c.what;
}

TEST(TitleSequence, SavedAndRestoredOnXtermsStack) {
    EXPECT_STREQ(display::kTitleSave, "\x1b[22;0t");
    EXPECT_STREQ(display::kTitleRestore, "\x1b[23;0t");
}

}  // namespace
