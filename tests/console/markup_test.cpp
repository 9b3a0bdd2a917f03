/*
 * Covers the two kinds of code a print understands, an attribute in hexadecimal between two @
 * signs and a backquote with one character, and how the length count relates to the print. The
 * print formats first and reads codes from the result, so codes in arguments count too. Text that
 * is not a complete code appears as it stands. The screen's own attribute has to be back once the
 * print returns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/markup.h"
#include "page_view.h"

namespace {

using namespace page_view;

TEST(MarkupLength, CountsEverythingButCompleteAttributeCodes) {
    struct Case {
        const char* text;
        std::uint16_t length;
    };
    const Case cases[] = {
        {"@10@[@1F@ Dorvane Status @19@]", 18},
        {"@05@Press @02@[@0A@ENTER@02@]@05@ to continue@09@...", 28},
        {"", 0},
        {"@1F@Done@19@...", 7},
        {"@1f@", 4},
        {"@G1@", 4},
        {"@1F", 3},
        {"@@1F@x", 2},
        {"@1F@@", 1},
        {"`5x", 3},
        {"a\nb\b", 4},
    };
    // Backquote codes and control characters do count: "`5x" gives 3. In "@@1F@x" the first @ is
    // plain text and the code begins at the second, which leaves 2.
    for (const Case& c : cases) EXPECT_EQ(TextScreen::markupLength(c.text), c.length) << c.text;
}

// What a print shows from (1, 1) on: its cells and their attributes.
TEST(PrintMarkup, ShowsTheTextInItsColoursAndGivesTheAttributeBack) {
    struct Case {
        const char* text;
        std::string chars;
        std::vector<std::uint8_t> attrs;
    };
    const Case cases[] = {
        {"@1F@Done@19@...", "Done...", {0x1F, 0x1F, 0x1F, 0x1F, 0x19, 0x19, 0x19}},
        {"plain", "plain", {0x17, 0x17, 0x17, 0x17, 0x17}},
        {"@1f@", "@1f@", {0x17, 0x17, 0x17, 0x17}},
        {"@G1@x", "@G1@x", {0x17, 0x17, 0x17, 0x17, 0x17}},
        {"@G1@4E@x", "@G1x", {0x17, 0x17, 0x17, 0x4E}},
        {"@1F", "@1F", {0x17, 0x17, 0x17}},
        {"@@4E@x", "@x", {0x17, 0x4E}},
        {"`5x", "x", {0x05}},
        {"`zy", "`zy", {0x17, 0x17, 0x17}},
        {"x`", "x`", {0x17, 0x17}},
        {"`%a`!b`0c`@d`#e`$f`9g", "abcdefg", {0x0F, 0x0B, 0x0A, 0x0C, 0x0D, 0x0E, 0x09}},
        {"`1@4E@x", "x", {0x4E}},
        {"@4E@`2x", "x", {0x02}},
        {"a\rb\t", "a\rb\t", {0x17, 0x17, 0x17, 0x17}},
    };
    for (const Case& c : cases) {
        // Has to come before the screen is built, since the constructor takes its cursor and
        // attribute from the machine.
        pc::machine().reset(pc::ClockKind::Virtual);
        TextScreen screen;
        screen.setAttr(0x17);
        // Passed as an argument and not as the format, because a case such as "`%a" would
        // otherwise be read as a conversion.
        screen.printMarkup("%s", c.text);
        const int cells = static_cast<int>(c.chars.size());
        EXPECT_EQ(textAt(1, 1, cells), c.chars) << c.text;
        // A code replaces the whole attribute, background included: "`5" turns 0x17 into 0x05. Of
        // two codes in a row the later one counts.
        for (int i = 0; i < cells; ++i) EXPECT_EQ(attrAt(1 + i, 1), c.attrs[i]) << c.text << " cell " << i;
        EXPECT_EQ(charAt(1 + cells, 1), ' ') << c.text << ": nothing more";
        EXPECT_EQ(attrAt(1 + cells, 1), 0x07) << c.text;
        EXPECT_EQ(screen.cursor, cells * 2) << c.text;
        EXPECT_EQ(screen.attr, 0x17) << c.text;
        EXPECT_EQ(screen.savedAttr, 0) << c.text;
        if (std::string(c.text).find('`') == std::string::npos) {
            // Holds for the \r and \t case because both fill a cell here. It would not for \n or
            // \b, which are counted but only move the cursor.
            EXPECT_EQ(TextScreen::markupLength(c.text), cells) << c.text << ": without colour codes, the cells filled";
        }
    }
}

TEST(PrintMarkup, CodesBroughtInByArgumentsActAsCodes) {
    TextScreen screen;
    screen.setAttr(0x0F);
    screen.printMarkup("(%s)", "@07@PLAYER.DAT@0F@");
    EXPECT_EQ(textAt(1, 1, 12), "(PLAYER.DAT)");
    EXPECT_EQ(attrAt(1, 1), 0x0F);
    // The name fills columns 2 to 11 in 0x07, and the code at its end gives the closing bracket in
    // column 12 its 0x0F again.
    EXPECT_EQ(attrAt(2, 1), 0x07);
    EXPECT_EQ(attrAt(12, 1), 0x0F);
}

TEST(PrintMarkup, AFormattedTextOver999CharactersIsCutTo999) {
    TextScreen screen;
    const std::string longText(1200, 'x');
    screen.printMarkup("%s", longText.c_str());
    EXPECT_EQ(screen.cursor, 999 * 2);
    // Cell 999 has index 998 = 12 * 80 + 38, which is column 39 of row 13.
    EXPECT_EQ(charAt(39, 13), 'x') << "cell 999";
    EXPECT_EQ(charAt(40, 13), ' ') << "cell 1000";
}

TEST(PutString, ShowsCodesAsText) {
    TextScreen screen;
    screen.setAttr(0x1E);
    screen.putString("@1F@`5");
    EXPECT_EQ(textAt(1, 1, 6), "@1F@`5");
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(attrAt(c, 1), 0x1E);
    EXPECT_EQ(screen.attr, 0x1E);
    EXPECT_EQ(screen.savedAttr, 0);
}

}  // namespace
