#include <gtest/gtest.h>

#include <string>

#include "console/page_view.h"
#include "console/screen.h"
#include "key_script.h"

namespace {

using namespace page_view;

// A prompt over marked rows, the text it showed while waiting, and the cells
// it blanked afterwards.
class PressToContinue : public testing::Test {
protected:
    void SetUp() override {
        markRows();
        screen.setAttr(0x1E);
    }
    // Every cell of [first, first + count) in page order is a space in 1Eh.
    static bool blanked(int column, int row, int count) {
        const std::uint8_t* cell = cellAt(column, row);
        for (int i = 0; i < count; ++i) {
            if (cell[i * 2] != ' ' || cell[i * 2 + 1] != 0x1E) return false;
        }
        return true;
    }
    TextScreen screen;
};

TEST_F(PressToContinue, BuiltInPromptIsShownThenBlankedOverTwentyNineCells) {
    key_script::KeyReadLog log(5);
    screen.gotoXY(10, 5);
    pc::machine().keyboard().push(0x1C0D);
    EXPECT_EQ(screen.pressToContinue(nullptr), 13);
    ASSERT_EQ(log.sights().size(), 1u);
    EXPECT_EQ(log.sights()[0].row.substr(9, 29), "Press [ENTER] to continue...E");
    EXPECT_EQ(attrAt(9, 5), 5) << "the row's own cell before the prompt";
    EXPECT_TRUE(blanked(10, 5, 29));
    EXPECT_EQ(charAt(39, 5), 'E');
    EXPECT_EQ(attrAt(39, 5), 5);
    EXPECT_EQ(screen.cursor, (4 * 80 + 9) * 2);
    EXPECT_EQ(hardwareCursor(), (Position{10, 5}));
    EXPECT_EQ(screen.attr, 0x1E);
}

TEST_F(PressToContinue, CallersTextIsShownLiterallyAndBlankedOverItsMarkupLength) {
    struct Case {
        const char* text;
        const char* shown;
    };
    for (const Case c : {Case{"@1F@Hit a key", "Hit a key"}, Case{"100% done", "100% done"}}) {
        pc::machine().reset(pc::ClockKind::Virtual);
        markRows();
        key_script::KeyReadLog log(5);
        screen.gotoXY(10, 5);
        pc::machine().keyboard().push(0x3920);
        EXPECT_EQ(screen.pressToContinue(c.text), ' ') << "any key ends the wait";
        ASSERT_EQ(log.sights().size(), 1u);
        const std::string shown = c.shown;
        EXPECT_EQ(log.sights()[0].row.substr(9, shown.size() + 1), shown + "E");
        EXPECT_TRUE(blanked(10, 5, static_cast<int>(shown.size())));
        EXPECT_EQ(charAt(10 + static_cast<int>(shown.size()), 5), 'E');
        EXPECT_EQ(hardwareCursor(), (Position{10, 5}));
        EXPECT_EQ(pc::machine().keyboard().buffered(), 0u);
    }
}

TEST_F(PressToContinue, PromptWrappedOntoTheNextRowIsBlankedOnBoth) {
    screen.gotoXY(70, 5);
    pc::machine().keyboard().push(0x1C0D);
    screen.pressToContinue(nullptr);
    EXPECT_TRUE(blanked(70, 5, 29));
    EXPECT_EQ(charAt(19, 6), 'F');
    EXPECT_EQ(charAt(69, 5), 'E');
    EXPECT_EQ(hardwareCursor(), (Position{70, 5}));
}

}  // namespace
