/*
 * Checks the text forms of the 80 x 25 page: a plain transcript, a coloured one and a full dump,
 * along with the code page 437 conversion they rest on. The tests write characters and attributes
 * straight into the machine's video memory and compare the text that comes back. That page is
 * shared state and nothing here wipes it, so each test relies on finding it blank.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/display/cp437.h"
#include "platform/display/transcript.h"
#include "platform/display/writer.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

namespace {

std::uint8_t* page() { return pc::farPointer(0xB800, 0); }

// Column and row count from 1, so column 80 of row 25 lands at offset 3998, the last cell. Text is
// not clipped at the right edge; it would run on into the next row.
void put(int column, int row, const char* text, std::uint8_t attr = 0x07) {
    std::uint8_t* cell = page() + ((row - 1) * 80 + (column - 1)) * 2;
    for (std::size_t i = 0; i < std::strlen(text); ++i) {
        cell[i * 2] = static_cast<std::uint8_t>(text[i]);
        cell[i * 2 + 1] = attr;
    }
}

TEST(Cp437, ControlRangeAndLineDrawingGlyphs) {
    struct Case {
        std::uint8_t code;
        const char* utf8;
    };
    for (const Case& c : {Case{0x01, "☺"}, Case{0x7F, "⌂"}, Case{0xB3, "│"}, Case{0xC4, "─"}, Case{0xDA, "┌"},
                          Case{0xFE, "■"}, Case{0x41, "A"}, Case{0xE1, "ß"}, Case{0x0A, "◙"}}) {
        std::string s;
        display::appendUtf8(s, display::cp437ToUnicode(c.code));
        EXPECT_EQ(s, c.utf8) << int{c.code};
    }
}

TEST(Cp437, EveryCodeButNulRoundTrips) {
    // A full round trip also proves that no two codes from 1 to 255 share a character.
    for (int c = 1; c < 256; ++c) {
        EXPECT_EQ(display::unicodeToCp437(display::cp437ToUnicode(static_cast<std::uint8_t>(c))), c) << c;
    }
    EXPECT_EQ(display::unicodeToCp437(U'€'), -1);
}

TEST(Transcript, EmptyPageWritesNothing) { EXPECT_EQ(display::transcript(page()), ""); }

TEST(Transcript, KeepsRowsBetweenFirstAndLastCutsTrailingBlanksIgnoresColouredBlanks) {
    put(1, 3, "A");
    put(80, 3, "B");
    put(5, 5, "    ", 0x70);        // coloured blanks show nothing
    put(1, 6, "\xDA\xC4 \xFE");     // interior blank kept
    put(10, 7, "\xFF\xFF", 0x1F);   // FFh is blank too
    put(80, 25, "Z");
    put(20, 25, std::string(1, '\0').c_str());
    // Rows 1 and 2 are dropped as leading blanks. Rows 4 and 5 give bare newlines, and the loop
    // adds 18 more for rows 7 to 24.
    std::string expected = "A" + std::string(78, ' ') + "B\n\n\n┌─ ■\n";
    for (int r = 7; r < 25; ++r) expected += "\n";
    expected += std::string(79, ' ') + "Z\n";
    EXPECT_EQ(display::transcript(page()), expected);
}

TEST(ColouredTranscript, TheSameRowsWithTheirColoursEachEndedByAReset) {
    put(1, 1, "Hi", 0x1F);
    put(3, 1, " ", 0x07);
    put(4, 1, "\xC4", 0x9C);
    put(1, 3, "A");
    struct Case {
        display::Colours colours;
        bool blink;
        const char* expected;
    };
    // The reset at the end of a row forgets the colours, so row 3 must state its style in full
    // again. Without colours a plain row needs neither style nor reset.
    const Case cases[] = {
        {display::Colours::Ansi16, true,
         "\x1b[25;97;44mHi\x1b[37;40m \x1b[5;91;44m─\x1b[0m\n\n\x1b[25;37;40mA\x1b[0m\n"},
        {display::Colours::Ansi16, false,
         "\x1b[25;97;44mHi\x1b[37;40m \x1b[91;104m─\x1b[0m\n\n\x1b[25;37;40mA\x1b[0m\n"},
        {display::Colours::None, true, "\x1b[22;1mHi\x1b[22m \x1b[5;22;1m─\x1b[0m\n\nA\n"},
    };
    for (const Case& c : cases) {
        display::Picture picture = display::pictureOf(pc::machine());
        picture.blink = c.blink;
        display::Capabilities caps;
        caps.colours = c.colours;
        EXPECT_EQ(display::colouredTranscript(picture, caps), c.expected);
    }
}

TEST(Dump, RowsAttributesCursorAndElapsedTime) {
    put(1, 1, "Hi", 0x1F);
    pc::Registers r;
    // Function 02h of interrupt 10h places the cursor, counting from 0. The dump counts from 1 and
    // names the column first, so row 11, column 0 reads "1 12".
    r.ah = 0x02;
    r.dh = 11;
    r.dl = 0;
    pc::int10h(r);
    const std::string text = display::dump(pc::machine());
    const std::string firstRow = "Hi" + std::string(78, ' ') + "\n";
    ASSERT_EQ(text.substr(0, firstRow.size()), firstRow);
    const std::size_t attrs = text.find("1F1F07");
    ASSERT_NE(attrs, std::string::npos);
    // An attribute row is 80 cells of two hex digits and a newline, 161 characters.
    EXPECT_EQ(text.substr(attrs, 161), "1F1F" + [] {
        std::string s;
        for (int i = 0; i < 78; ++i) s += "07";
        return s;
    }() + "\n");
    EXPECT_NE(text.find("\ncursor 1 12 shape 6 7 page 0\nelapsed 0 0\n"), std::string::npos);
    // 25 text rows, 25 attribute rows, the cursor line and the elapsed line make 52.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 52);
}

}  // namespace
