// The status field and the error lines, cell by cell.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/page_view.h"
#include "console/screen.h"
#include "packer/report/report.h"
#include "packer_test.h"
#include "platform/pc/machine.h"

namespace {

using namespace page_view;
using packertest::statusField;

// Draws through showStatus and showError, then reads the characters and attributes back from the
// page's cells. A status goes into a fixed field on row 10 and leaves g_screen.attr alone. An
// error line starts at column 1 of the row below the cursor and leaves the cursor at the start of
// the row after it. Tests on this fixture begin with a reset console, so cells and cursor left by
// one don't reach the next.
class Report : public testing::Test {
protected:
    void SetUp() override { resetConsole(); }
};

TEST(StatusField, WritesTheMessageInsideBracketsAndPausesTwoTicks) {
    g_screen.attr = 0x4E;
    const std::uint32_t before = pc::machine().timing().elapsedTicks();
    showStatus("Opening Temp Player Data File");
    EXPECT_EQ(pc::machine().timing().elapsedTicks() - before, 2u);

    EXPECT_EQ(textAt(15, 10, 51), statusField("Opening Temp Player Data File"));
    EXPECT_EQ(attrAt(15, 10), 0x17);
    // The message's 29 characters fill columns 16 to 44, the dots take 45 to 47, and the cursor
    // rests at 48, with blanks up to the bracket at 65.
    for (int c = 16; c <= 44; ++c) EXPECT_EQ(attrAt(c, 10), 0x1F) << c;
    for (int c = 45; c <= 47; ++c) EXPECT_EQ(attrAt(c, 10), 0x19) << c;
    for (int c = 48; c <= 64; ++c) EXPECT_EQ(attrAt(c, 10), 0x17) << c;
    EXPECT_EQ(attrAt(65, 10), 0x18);
    EXPECT_EQ(attrAt(14, 10), 0x07);
    EXPECT_EQ(attrAt(66, 10), 0x07);
    EXPECT_EQ(g_screen.attr, 0x4E);
    EXPECT_EQ(hardwareCursor(), (Position{48, 10}));
}

TEST(StatusField, ALaterMessageWipesALongerOneAndMayBringItsOwnColour) {
    showStatus("Found Marrage File, Retriving Information");
    showStatus("@1A@Reading Record");
    EXPECT_EQ(textAt(15, 10, 51), statusField("Reading Record"));
    // The 14 letters end at column 29 and the dots begin at 30. Column 40 lay inside the earlier
    // 41-character message, so it shows the wipe.
    EXPECT_EQ(attrAt(16, 10), 0x1A);
    EXPECT_EQ(attrAt(29, 10), 0x1A);
    EXPECT_EQ(attrAt(30, 10), 0x19);
    EXPECT_EQ(attrAt(40, 10), 0x17);
}

// A text seen before must leave its row exactly as printing it does,
// whatever was drawn over the row in between.
void scribbleOverRow() {
    // Only the character byte is overwritten; the attribute beside it stays.
    for (int column = 1; column <= 80; ++column) cellAt(column, 10)[0] = 'x';
}

// Character and attribute of all 80 columns, 160 bytes, so a difference in colour alone also fails
// the comparison.
std::string rowCells() {
    std::string cells;
    for (int column = 1; column <= 80; ++column) cells += std::string(reinterpret_cast<char*>(cellAt(column, 10)), 2);
    return cells;
}

TEST_F(Report, ATextShownAgainLeavesTheRowAsItsFirstShowing) {
    const char* const messages[] = {
        "Opening Temp Player Data File",
        "@1A@Reading Record",
        "@17@Handling @1E@Mail@17@ File",
        "A text that is long enough to run past the bracket",  // to column 68
    };
    for (const char* message : messages) {
        resetConsole();
        scribbleOverRow();
        g_screen.attr = 0x4E;
        showStatus(message);
        const std::string first = rowCells();
        const Position cursor = hardwareCursor();

        // Another message comes in between, so the second showing isn't just a repeat of the
        // latest text.
        showStatus("Cleaning Up");
        scribbleOverRow();
        showStatus(message);
        EXPECT_EQ(rowCells(), first) << message;
        EXPECT_EQ(hardwareCursor(), cursor) << message;
        EXPECT_EQ(g_screen.attr, 0x4E) << message;
    }
}

TEST_F(Report, ErrorLineFormats) {
    struct Case {
        const char* message;
        std::int16_t number;
        std::string line;
    };
    // The number is padded to four places, sign included: 5 gives 0005 and -50 gives -050. An
    // empty message drops the leading block, the colon and the dots.
    const Case cases[] = {
        {"Total File Size less then a Record, Nothing to do", 5,
         "\xFE ERROR #0005: Total File Size less then a Record, Nothing to do..."},
        {"File Write Error", 100, "\xFE ERROR #0100: File Write Error..."},
        {"Incorrect Player Data File Size, File Corrupt", -50,
         "\xFE ERROR #-050: Incorrect Player Data File Size, File Corrupt..."},
        {"Error Reading or Writing Mail File(s)", -130, "\xFE ERROR #-130: Error Reading or Writing Mail File(s)..."},
        {"", 25, "ERROR #0025"},
    };
    for (const Case& c : cases) {
        g_screen.gotoXY(30, 4);
        showError(g_screen, c.message, c.number);
        EXPECT_EQ(textAt(1, 5, static_cast<int>(c.line.size())), c.line) << c.number;
        EXPECT_EQ(textAt(static_cast<int>(c.line.size()) + 1, 5, 2), "  ") << c.number;
        EXPECT_EQ(g_screen.whereX(), 1) << c.number;
        EXPECT_EQ(g_screen.whereY(), 6) << c.number;
        // Every case prints on row 5, so a longer line's tail would otherwise spoil the check for
        // blanks after a shorter one.
        resetConsole();
    }
}

TEST_F(Report, ErrorLineColoursFollowTheCodesInTheMessage) {
    g_screen.gotoXY(1, 10);
    showError(g_screen, "Unable to open Player Data File (@07@PLAYER.DAT@0F@) for reading", 10);
    const std::string line = "\xFE ERROR #0010: Unable to open Player Data File (PLAYER.DAT) for reading...";
    ASSERT_EQ(textAt(1, 11, static_cast<int>(line.size())), line);
    // Columns 1 to 16: the block and a blank, ERROR, a blank, the hash, four digits, the colon and
    // a blank, then the message's first letter.
    const std::uint8_t expected[] = {
        0x0C, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x09, 0x08, 0x07, 0x07, 0x07, 0x07, 0x09, 0x09, 0x0F,
    };
    for (int c = 1; c <= 16; ++c) EXPECT_EQ(attrAt(c, 11), expected[c - 1]) << c;
    EXPECT_EQ(attrAt(48, 11), 0x0F);   // the opening parenthesis
    EXPECT_EQ(attrAt(49, 11), 0x07);   // PLAYER.DAT
    EXPECT_EQ(attrAt(58, 11), 0x07);
    EXPECT_EQ(attrAt(59, 11), 0x0F);   // ") for reading"
    EXPECT_EQ(attrAt(71, 11), 0x0F);
    EXPECT_EQ(attrAt(72, 11), 0x09);   // the dots
    EXPECT_EQ(g_screen.attr, 0x07);
}

TEST_F(Report, TheShortFormIsColouredToo) {
    g_screen.gotoXY(1, 3);
    showError(g_screen, "", 200);
    EXPECT_EQ(textAt(1, 4, 11), "ERROR #0200");
    // Without the leading block the line begins two columns further left, and the blank before the
    // hash keeps the red of ERROR.
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(attrAt(c, 4), 0x04) << c;
    EXPECT_EQ(attrAt(7, 4), 0x08);
    for (int c = 8; c <= 11; ++c) EXPECT_EQ(attrAt(c, 4), 0x07) << c;
}

TEST_F(Report, AnErrorLineOnTheLastRowScrollsThePageUp) {
    g_screen.gotoXY(5, 25);
    g_screen.printMarkup("start");
    showError(g_screen, "File Write Error", 100);
    // The page scrolls twice: moving to a new row for the error lifts "start" from 25 to 24, and
    // the line end after it lifts both, to 23 and 24.
    EXPECT_EQ(textAt(5, 23, 5), "start");
    EXPECT_EQ(textAt(1, 24, 16), "\xFE ERROR #0100: F");
    EXPECT_EQ(g_screen.whereX(), 1);
    EXPECT_EQ(g_screen.whereY(), 25);
}

}  // namespace
