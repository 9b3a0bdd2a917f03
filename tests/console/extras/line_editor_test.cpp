/*
 * Drives TextScreen::editLine with scripted keys on the simulated PC and compares the buffer, the
 * field's cells, the cursor and the returned value with tables of expected outcomes. The keys are
 * queued before the call, so a script has to end in Enter or Escape for the editor to return. In
 * the table tests check() runs prepare(), calls the editor once and then examines the whole page,
 * where marked rows betray a stray write. Tests that look at the screen during a key read, at the
 * clock or at raw buffer bytes call prepare() and the editor themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/page_view.h"
#include "console/screen.h"
#include "key_script.h"
#include "platform/pc/hardware.h"

namespace {

using namespace page_view;
using key_script::KeyRun;
using namespace keys;

// The marked rows carry the attributes 1 to 25; 0x1E is 30, so a cell written by the editor can't
// pass for an untouched one.
constexpr std::uint8_t kTextAttr = 0x1E;

// One run of the editor. The position counts from 0 at the field's first cell, so 3 in "abc" is
// behind the text. The result is 10 after Enter and 20 after Escape. The length of cells also sets
// how wide the checked field is, which may be less than maxLength at the right edge.
struct Case {
    const char* start;
    std::uint16_t maxLength;
    std::vector<KeyRun> keys;
    const char* text;
    std::uint16_t position;
    std::uint16_t result;
    const char* cells;  // the field's row from the start column on
};

struct Field {
    int column;
    int row;
};

// The caller's buffer, exactly as large as the editor may use (maxLength + 2,
// or the starting text), with 'Z' behind the starting text's zero.
std::vector<char> bufferFor(const char* start, std::uint16_t maxLength) {
    // The larger need wins: "abcdefghijkl" with a maximum of 10 takes 13 bytes for the text and
    // its zero, not 12, while an empty start takes the 12. The two spare bytes hold the zeros
    // behind a full text.
    std::vector<char> buffer(std::max<std::size_t>(std::strlen(start) + 1, maxLength + 2u), 'Z');
    std::memcpy(buffer.data(), start, std::strlen(start) + 1);
    return buffer;
}

// Columns and rows count from 1 and a cell takes two bytes, so column 5 of row 10 is (9 * 80 + 4)
// * 2 = 1448. Column 81 is accepted too and gives the offset of column 1 on the next row.
std::uint16_t offsetOf(int column, int row) { return static_cast<std::uint16_t>(((row - 1) * 80 + column - 1) * 2); }

// Rows marked, keys pushed, the field's start cell under the cursor.
class EditLine : public testing::Test {
protected:
    // The machine is reset for each run, but the screen object lives for the whole test, so its
    // attribute and cursor have to be set again here. The virtual clock makes elapsed time depend
    // on the editor's waits and not on the host's speed.
    void prepare(const std::vector<KeyRun>& keys, Field field) {
        pc::machine().reset(pc::ClockKind::Virtual);
        markRows();
        key_script::pushKeys(keys);
        screen.setAttr(kTextAttr);
        screen.gotoXY(static_cast<std::uint8_t>(field.column), static_cast<std::uint8_t>(field.row));
    }

    void check(const Case& c, Field field = {5, 10}) {
        SCOPED_TRACE(std::string("start \"") + c.start + "\", max " + std::to_string(c.maxLength) + ", text \"" +
                     c.text + "\"");
        prepare(c.keys, field);
        std::vector<char> buffer = bufferFor(c.start, c.maxLength);
        EXPECT_EQ(screen.editLine(buffer.data(), ".", c.maxLength), c.result);
        EXPECT_STREQ(buffer.data(), c.text);
        // The index stays inside the buffer: a text of maxLength characters puts the second zero
        // at maxLength + 1, the last of the maxLength + 2 bytes.
        EXPECT_EQ(buffer[std::strlen(c.text) + 1], 0) << "a second zero behind the text";
        EXPECT_EQ(screen.cursor, offsetOf(field.column + c.position, field.row)) << "position";
        // Behind a text that ends in column 80 the expected offset is that of column 81, for
        // instance (9 * 80 + 80) * 2 = 1600 on row 10. No cell of the field's row matches it, so
        // the hardware cursor is compared only up to column 80.
        if (field.column + c.position <= 80) {
            EXPECT_EQ(hardwareCursor(), (Position{field.column + c.position, field.row}));
        }
        // An empty cells string makes the width 0; then the whole page must still show its marks,
        // as in the case with a maximum of 0.
        const int width = static_cast<int>(std::strlen(c.cells));
        EXPECT_EQ(textAt(field.column, field.row, width), c.cells);
        for (int i = 0; i < width; ++i) EXPECT_EQ(attrAt(field.column + i, field.row), kTextAttr) << i;
        expectUntouchedOutside(field, width);
        EXPECT_EQ(pc::machine().keyboard().buffered(), 0u) << "every key was read";
        EXPECT_EQ(screen.attr, kTextAttr);
    }

    // Compares every cell except the field's own with its mark: row r holds the letter 'A' + r - 1
    // in attribute r, so row 10 is 'J' in attribute 10. A write past the field, a wrap or a scroll
    // would break the pattern.
    static void expectUntouchedOutside(Field field, int width) {
        for (int r = 1; r <= 25; ++r) {
            for (int col = 1; col <= 80; ++col) {
                if (r == field.row && col >= field.column && col < field.column + width) continue;
                EXPECT_EQ(charAt(col, r), 'A' + r - 1) << col << ", " << r;
                EXPECT_EQ(attrAt(col, r), r) << col << ", " << r;
            }
        }
    }

    TextScreen screen;
};

TEST_F(EditLine, EditsTheTextByTheKeyTable) {
    // The editor starts in insert mode, so one kInsert switches to overwriting and a second
    // switches back. In a full "abc" of 3, inserting 'X' is refused, whereas overwriting turns it
    // into "Xbc"; the 'Y' typed at the end is refused in both modes. Backspace takes the character
    // before the cursor: two steps left in "abcd" give position 2, and removing 'b' leaves "acd"
    // at 1. kF6 cuts from the cursor to the end.
    const Case cases[] = {
        // Start of input: the text is cut to the field, the cursor stands behind it.
        {"abcdefghijkl", 10, {kEnter}, "abcdefghij", 10, 10, "abcdefghij"},
        {"abcdefghijkl", 10, {kAlt2, kAlt3, kEnter}, "abcdefghij", 10, 10, "abcdefghij"},
        {"", 10, {kEnter}, "", 0, 10, ".........."},
        {"", 10, {"ab", kEnter}, "ab", 2, 10, "ab........"},
        {"", 0, {"ab", kEnter}, "", 0, 10, ""},
        // Typing, in both modes, inside and at the end of the text, and in a full field.
        {"abc", 10, {kHome, kRight, "X", kEnter}, "aXbc", 2, 10, "aXbc......"},
        {"abc", 10, {kInsert, kHome, kRight, "X", kEnter}, "aXc", 2, 10, "aXc......."},
        {"abc", 10, {kHome, "XY", kEnter}, "XYabc", 2, 10, "XYabc....."},
        {"abc", 10, {kInsert, "de", kEnter}, "abcde", 5, 10, "abcde....."},
        {"abc", 10, {kInsert, kInsert, kHome, "X", kEnter}, "Xabc", 1, 10, "Xabc......"},
        {"abc", 3, {kHome, "X", kEnd, "Y", kEnter}, "abc", 3, 10, "abc"},
        {"abc", 3, {kInsert, kHome, "X", kEnd, "Y", kEnter}, "Xbc", 3, 10, "Xbc"},
        {"ab", 3, {"cd", kEnter}, "abc", 3, 10, "abc"},
        // Control codes are stored and show their glyphs; code 256 and keys without a character do nothing.
        {"", 10, {"a\tb\x01", kEnter}, "a\tb\x01", 4, 10, "a\tb\x01......"},
        {"", 10, {"a", 256, 315, 328, "b", kEnter}, "ab", 2, 10, "ab........"},
        {"", 10, {"\xE1", kEnter}, "\xE1", 1, 10, "\xE1........."},
        // Removal.
        {"abc", 10, {kBackspace, kEnter}, "ab", 2, 10, "ab........"},
        {"abcd", 10, {kLeft, kLeft, kBackspace, kEnter}, "acd", 1, 10, "acd......."},
        {"abcd", 10, {kHome, kDelete, kEnter}, "bcd", 0, 10, "bcd......."},
        {"abcd", 10, {kLeft, kDelete, kEnter}, "abc", 3, 10, "abc......."},
        {"abc", 10, {kLeft, kCtrlY, kEnter}, "", 0, 10, ".........."},
        {"abcdef", 10, {kHome, kRight, kRight, kF6, kEnter}, "ab", 2, 10, "ab........"},
        // Cursor moves.
        {"abc", 10, {kHome, kRight, kEnter}, "abc", 1, 10, "abc......."},
        {"abc", 10, {kHome, kEnd, kEnter}, "abc", 3, 10, "abc......."},
        {"abc", 10, {kLeft, kLeft, kEnter}, "abc", 1, 10, "abc......."},
        // Keys that don't apply change nothing.
        {"abc", 10, {kHome, kBackspace, kLeft, kHome, kEnter}, "abc", 0, 10, "abc......."},
        {"abc", 10, {kDelete, kEnd, kF6, kRight, kEnter}, "abc", 3, 10, "abc......."},
        {"", 10, {kCtrlY, kBackspace, kDelete, kF6, kCtrlLeft, kCtrlRight, kEnter}, "", 0, 10, ".........."},
        // Escape keeps the edited text.
        {"abcdef", 10, {kHome, kRight, kRight, kF6, "x", kEscape}, "abx", 3, 20, "abx......."},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(EditLine, MovesByWords) {
    // To the left the cursor goes to the start of a word, or to 0 if none is left: in " foo" from
    // 2 to 1, then to 0. To the right it goes to the next word's start or the end of the text: 0,
    // 4, 7 in "foo bar". 0xE9 is no word character, so "ab, \xE9z" stops at 5. A \x escape
    // swallows all hex digits after it, so the character behind it must not be one; 'z' is not.
    const Case cases[] = {
        {"foo bar", 10, {kLeft, kLeft, kCtrlLeft, kEnter}, "foo bar", 4, 10, "foo bar..."},
        {"foo bar", 10, {kLeft, kLeft, kCtrlLeft, kCtrlLeft, kEnter}, "foo bar", 0, 10, "foo bar..."},
        {"foo bar", 10, {kHome, kCtrlRight, kEnter}, "foo bar", 4, 10, "foo bar..."},
        {"foo bar", 10, {kHome, kCtrlRight, kCtrlRight, kEnter}, "foo bar", 7, 10, "foo bar..."},
        {"foo  bar", 10, {kHome, kCtrlRight, kEnter}, "foo  bar", 5, 10, "foo  bar.."},
        {" foo", 10, {kLeft, kLeft, kCtrlLeft, kEnter}, " foo", 1, 10, " foo......"},
        {" foo", 10, {kLeft, kLeft, kCtrlLeft, kCtrlLeft, kEnter}, " foo", 0, 10, " foo......"},
        {"ab, \xE9z", 10, {kHome, kCtrlRight, kEnter}, "ab, \xE9z", 5, 10, "ab, \xE9z...."},
        {"a9 Zb", 10, {kCtrlLeft, kEnter}, "a9 Zb", 3, 10, "a9 Zb....."},
        {"ab  ", 10, {kHome, kRight, kCtrlRight, kEnter}, "ab  ", 4, 10, "ab  ......"},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(EditLine, CaseKeysChangeOnlyLettersAndLeaveTheCursor) {
    // kAlt2 raises the character under the cursor, kAlt1 lowers it and kAlt3 swaps its case. The
    // last row uses the neighbours of the letter ranges: '@' and '[' around the capitals, '`' and
    // '{' around the small letters. A range one too wide would turn '@' into '`'.
    const Case cases[] = {
        {"a1 b", 10, {kHome, kRight, kAlt2, kEnter}, "a1 b", 1, 10, "a1 b......"},
        {"a1 b", 10, {kHome, kRight, kRight, kAlt2, kEnter}, "a1 b", 2, 10, "a1 b......"},
        {"ab", 10, {kAlt2, kAlt1, kAlt3, kEnter}, "ab", 2, 10, "ab........"},
        {"aA", 10, {kHome, kAlt3, kRight, kAlt3, kEnter}, "Aa", 1, 10, "Aa........"},
        {"abc", 10, {kHome, kAlt2, kEnter}, "Abc", 0, 10, "Abc......."},
        {"AbC", 10, {kHome, kAlt1, kRight, kAlt1, kEnter}, "abC", 1, 10, "abC......."},
        {"@[`{", 10, {kHome, kAlt3, kRight, kAlt3, kRight, kAlt3, kRight, kAlt3, kEnter}, "@[`{", 3, 10,
         "@[`{......"},
    };
    for (const Case& c : cases) check(c);
}

// The field stops at column 80, whether it ends there or would run past it.
TEST_F(EditLine, FieldsAtTheRightEdgeStayOnTheirRow) {
    // From column 75 to 80 there are 6 cells, so a maximum of 10 acts as 6: the 'g' and 'h' of
    // "abcdefgh" are refused and "abcdefghij" is cut to "abcdef".
    const Case cases[] = {
        {"", 6, {"abcdef", kEnter}, "abcdef", 6, 10, "abcdef"},
        {"", 10, {"abcdefgh", kEnter}, "abcdef", 6, 10, "abcdef"},
        {"abcdefghij", 10, {kEnter}, "abcdef", 6, 10, "abcdef"},
        {"", 10, {"abcdef", kBackspace, kEnter}, "abcde", 5, 10, "abcde."},
        {"", 10, {"abcdef", kLeft, kEnter}, "abcdef", 5, 10, "abcdef"},
        {"", 10, {"abcdef", kLeft, kAlt2, kEnter}, "abcdeF", 5, 10, "abcdeF"},
        {"abcdef", 10, {kHome, kDelete, kEnter}, "bcdef", 0, 10, "bcdef."},
        {"abcdef", 10, {kLeft, kCtrlY, kEnter}, "", 0, 10, "......"},
        {"abcde", 10, {kHome, "X", kEnter}, "Xabcde", 1, 10, "Xabcde"},
    };
    // On row 25 the field ends in the last cell of the page, where a scroll after writing it would
    // shift the marks that check() compares.
    for (const Field field : {Field{75, 10}, Field{75, 25}}) {
        for (const Case& c : cases) check(c, field);
    }
}

TEST_F(EditLine, EndOfInputWritesTwoZerosBehindTheText) {
    struct Ending {
        std::uint16_t key;
        std::uint16_t result;
    };
    for (const Ending e : {Ending{kEnter, 10}, Ending{kEscape, 20}}) {
        // Two steps left from 6 put the cursor at 4, and kF6 cuts "ef". The zeros then belong at 4
        // and 5, where the 'e' and 'f' stood.
        prepare({kLeft, kLeft, kF6, e.key}, {5, 10});
        std::vector<char> buffer = bufferFor("abcdef", 10);
        EXPECT_EQ(screen.editLine(buffer.data(), ".", 10), e.result);
        // The lengths are given because a string built from the bare pointer would end at the
        // first zero and hide the second.
        EXPECT_EQ(std::string(buffer.data(), 6), std::string("abcd\0\0", 6));
        EXPECT_EQ(buffer[6], 0) << "the starting text's zero stays";
        EXPECT_EQ(buffer[7], 'Z');
    }
}

TEST_F(EditLine, ShowsTheEmptyFieldWithTheCursorOnItsFirstCell) {
    prepare({kEnter}, {5, 10});
    key_script::KeyReadLog log(10);
    std::vector<char> buffer = bufferFor("", 10);
    screen.editLine(buffer.data(), ".", 10);
    ASSERT_EQ(log.sights().size(), 1u);
    // Index 4 is column 5. Ten fill cells are followed by 'J', the mark of row 10, so the field is
    // not one cell too wide.
    EXPECT_EQ(log.sights()[0].row.substr(4, 11), "..........J");
    EXPECT_EQ(log.sights()[0].cursor, (Position{5, 10}));
}

TEST_F(EditLine, CursorShapeFollowsTheModeAndIsSevenEightAfterReturn) {
    struct Shapes {
        std::vector<KeyRun> keys;
        std::vector<std::pair<int, int>> atKeyReads;
    };
    // A shape is noted at each key read, before that key takes effect, so the first entry is the
    // shape the editor starts with: 1 to 8 for inserting, 7 to 8 for overwriting. The first case
    // ends in insert mode, which shows that the return sets 7 to 8 by itself.
    const Shapes cases[] = {
        {{kInsert, kInsert, kEnter}, {{1, 8}, {7, 8}, {1, 8}}},
        {{kInsert, kEscape}, {{1, 8}, {7, 8}}},
    };
    for (const Shapes& c : cases) {
        prepare(c.keys, {5, 10});
        key_script::KeyReadLog log(10);
        std::vector<char> buffer = bufferFor("", 10);
        screen.editLine(buffer.data(), ".", 10);
        std::vector<std::pair<int, int>> seen;
        for (const key_script::Sight& s : log.sights()) seen.emplace_back(s.shapeStart, s.shapeEnd);
        EXPECT_EQ(seen, c.atKeyReads);
        EXPECT_EQ(pc::machine().video().cursorStart(), 7);
        EXPECT_EQ(pc::machine().video().cursorEnd(), 8);
    }
}

TEST_F(EditLine, FillCarriesItsOwnColoursAndThePercentSignShowsLiterally) {
    // Inserting 'X' gives "Xab" with the cursor at 1; right and Backspace remove the 'a', and 'y'
    // at the end makes "Xby". Three of the five cells are text, which leaves columns 8 and 9 for
    // the fill.
    prepare({kHome, "X", kRight, kBackspace, kEnd, "y", kEnter}, {5, 10});
    std::vector<char> buffer = bufferFor("ab", 5);
    screen.editLine(buffer.data(), "@1F@%", 5);
    EXPECT_STREQ(buffer.data(), "Xby");
    EXPECT_EQ(textAt(5, 10, 5), "Xby%%");
    for (int col = 5; col <= 7; ++col) EXPECT_EQ(attrAt(col, 10), kTextAttr) << col;
    for (int col = 8; col <= 9; ++col) EXPECT_EQ(attrAt(col, 10), 0x1F) << col;
    EXPECT_EQ(charAt(10, 10), 'J');
    EXPECT_EQ(screen.attr, kTextAttr);
}

// A typed line feed is stored, and its echo moves the cursor to column 1 of
// the next row, where Enter leaves it.
TEST_F(EditLine, TypedLineFeedIsStoredAndMovesTheCursorDown) {
    prepare({"a", 10, kEnter}, {5, 10});
    std::vector<char> buffer = bufferFor("", 10);
    EXPECT_EQ(screen.editLine(buffer.data(), ".", 10), 10);
    EXPECT_STREQ(buffer.data(), "a\n");
    // The line feed has no glyph in the field: its cell, column 6, still shows the fill. As the
    // cursor also leaves the field's row, check() can't serve for this test.
    EXPECT_EQ(textAt(5, 10, 10), "a.........");
    EXPECT_EQ(hardwareCursor(), (Position{1, 11}));
    EXPECT_TRUE(rowIsMark(11, 11));
}

// Only writes of more than one cell wait for a retrace; on the virtual clock
// each wait ends at the start of the next frame's retrace.
TEST_F(EditLine, WaitsForARetraceBeforeEveryRedrawOfMoreThanOneCell) {
    // The redraws are those beyond the first drawing of the field.
    struct Waits {
        const char* start;
        std::vector<KeyRun> keys;
        int redraws;
    };
    // Typing or removing at the end and overwriting change a single cell and don't wait. Inserting
    // 'X' and 'Y' before "abc" moves the tail twice, hence 2. Backspace at position 2 of "abc"
    // rewrites the 'c' and a fill cell, hence 1. Keys that find nothing to do don't wait either.
    const Waits cases[] = {
        {"abc", {"de", kInsert, kHome, "X", kEnd, kBackspace}, 0},
        {"abc", {kHome, kAlt3, kRight, kEnd, kLeft, kCtrlLeft, kCtrlRight, kInsert}, 0},
        {"abc", {kDelete, kF6, kEnd, kRight, kHome, kBackspace, kHome, kLeft}, 0},
        {"", {kCtrlY, kBackspace, kDelete, kF6, 256}, 0},
        {"abc", {kCtrlY}, 1},
        {"abc", {kHome, kF6}, 1},
        {"abc", {kHome, "XY"}, 2},
        {"abc", {kLeft, kBackspace}, 1},
        {"abc", {kHome, kDelete, kDelete}, 2},
    };
    for (const Waits& c : cases) {
        prepare(c.keys, {5, 10});
        // Enter is added here, so the scripts above leave it out.
        pc::machine().keyboard().push(0x1C0D);
        std::vector<char> buffer = bufferFor(c.start, 10);
        screen.editLine(buffer.data(), ".", 10);
        const pc::Nanos now = pc::machine().timing().clock().now();
        // The first wait ends at the retrace of the frame that starts at time 0, and each redraw
        // adds one whole frame: two redraws end at 2 * kFrameNanos + kRetraceStartNanos.
        EXPECT_EQ(now, c.redraws * pc::kFrameNanos + pc::kRetraceStartNanos) << "one wait to draw the field, then "
                                                                              << c.redraws;
    }
}

TEST(IsWordChar, LettersAndDigitsOnlyWithTheirNeighboursAndHighCodesOutside) {
    struct Case {
        std::uint8_t ch;
        std::uint16_t word;
    };
    // The characters just outside the three ranges catch a bound that is off by one. 0xC1 and 0xE1
    // are 'A' and 'a' with the high bit set, so a test that masks that bit would wrongly accept
    // them.
    for (const Case c : {Case{'0', 1}, Case{'9', 1}, Case{'A', 1}, Case{'Z', 1}, Case{'a', 1}, Case{'z', 1},
                         Case{'/', 0}, Case{':', 0}, Case{'@', 0}, Case{'[', 0}, Case{'`', 0}, Case{'{', 0},
                         Case{' ', 0}, Case{0, 0}, Case{0xC1, 0}, Case{0xE1, 0}}) {
        // The conversion to int makes the message show a number; a std::uint8_t would be streamed
        // as a character.
        EXPECT_EQ(TextScreen::isWordChar(c.ch), c.word) << int{c.ch};
    }
}

}  // namespace
