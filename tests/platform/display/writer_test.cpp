/*
 * Pins down the exact bytes the writer sends for a page, a cursor and a palette under different
 * terminal capabilities. A test changes the page or picture, flushes through one writer, and
 * compares what reached a recording sink. The writer remembers what it last sent, so most tests
 * first paint the whole page and then look at the next flush, which should hold only the
 * difference. The last test replays a window animation and limits the bytes spent per changed
 * cell.
 */
#include "platform/display/writer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using display::Colours;

class FakeSink : public display::Sink {
public:
    bool write(std::string_view bytes) override {
        // The bytes are recorded even when the sink is set to fail.
        writes.emplace_back(bytes);
        return !broken;
    }
    std::vector<std::string> writes;
    bool broken = false;
};

class WriterTest : public testing::Test {
protected:
    WriterTest() {
        for (std::size_t i = 0; i < page.size(); i += 2) {
            page[i] = ' ';
            page[i + 1] = 0x07;
        }
        // The picture points into the fixture's own array, so a change to page is seen by the next
        // flush without further steps.
        picture.cells = page.data();
    }

public:
    // Row and column count from 0. The text ends at a NUL, so character 0 has to be stored in page
    // directly. It is public because the lambdas in the case tables reach it through a WriterTest
    // reference.
    void put(int row, int column, const char* text, std::uint8_t attribute) {
        for (int i = 0; text[i] != '\0'; ++i) {
            page[(row * 80 + column + i) * 2] = static_cast<std::uint8_t>(text[i]);
            page[(row * 80 + column + i) * 2 + 1] = attribute;
        }
    }

protected:
    // Flushes, and hands back what this flush wrote ("" for no write).
    std::string flush(display::Writer& writer, display::TerminalSize size = {}) {
        const std::size_t before = sink.writes.size();
        EXPECT_TRUE(writer.flush(picture, size, sink));
        // Allows no write at all, but never two: a frame split over several writes could be seen
        // half drawn.
        EXPECT_LE(sink.writes.size(), before + 1) << "one write per flush";
        return sink.writes.size() > before ? sink.writes.back() : "";
    }

    // Uses up the first full paint, so the next flush shows only what changed. Anything set in
    // page or picture before the call is already on the screen.
    display::Writer painted(display::Capabilities caps = {}) {
        display::Writer writer(caps);
        flush(writer);
        return writer;
    }

    std::array<std::uint8_t, 4000> page{};
    display::Picture picture;
    FakeSink sink;
};

TEST_F(WriterTest, FirstFlushClearsAndPaintsEveryCellThenPlacesTheCursor) {
    put(0, 0, "Hi", 0x1F);
    display::Writer writer({});
    std::string expected = "\x1b[0m\x1b[2J\x1b[H\x1b[25;97;44mHi\x1b[37;40m" + std::string(78, ' ');
    // Every row is addressed afresh, because the column is not relied on after a row's last cell.
    // The colours carry over from row 1, so no SGR is repeated.
    for (int r = 2; r <= 25; ++r) expected += "\x1b[" + std::to_string(r) + "H" + std::string(80, ' ');
    expected += "\x1b[H\x1b[3 q\x1b[?25h";
    EXPECT_EQ(flush(writer), expected);
    // An unchanged picture must not cause even an empty cursor move.
    EXPECT_EQ(flush(writer), "") << "nothing changed, nothing written";
}

TEST_F(WriterTest, OnlyDifferingCellsWithMovesAndSgrWhereNeeded) {
    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer, so the fixture is handed in
        // as an argument.
        void (*change)(WriterTest&);
        const char* bytes;
    };
    const Case cases[] = {
        {"one cell", [](WriterTest& t) { t.put(5, 10, "A", 0x1F); }, "\x1b[6;11H\x1b[97;44mA\x1b[H"},
        {"a run needs no moves", [](WriterTest& t) { t.put(5, 10, "ABC", 0x07); }, "\x1b[6;11HABC\x1b[H"},
        {"same row moves by column",
         [](WriterTest& t) {
             t.put(5, 10, "A", 0x07);
             t.put(5, 20, "B", 0x07);
         },
         "\x1b[6;11HA\x1b[21GB\x1b[H"},
        {"column 1 and row 1 short forms",
         [](WriterTest& t) {
             // The changes are made bottom row first but sent in page order, so B comes before A.
             // The cursor already rests on row 1, so B needs only a column move.
             t.put(3, 0, "A", 0x07);
             t.put(0, 7, "B", 0x07);
         },
         "\x1b[8GB\x1b[4HA\x1b[H"},
        {"same character, new colour", [](WriterTest& t) { t.put(0, 1, " ", 0x70); }, "\x1b[2G\x1b[30;47m \x1b[G"},
        {"graphics as UTF-8", [](WriterTest& t) { t.put(1, 0, "\xC9\xCD\x01", 0x07); }, "\x1b[2H╔═☺\x1b[H"},
        {"last column leaves the column unknown",
         [](WriterTest& t) {
             t.put(2, 79, "A", 0x07);
         },
         "\x1b[3;80HA\x1b[H"},
    };
    for (const Case& c : cases) {
        // Each case gets a new writer and must start from the same blank page, so the page is put
        // back at the end.
        std::array<std::uint8_t, 4000> blank = page;
        display::Writer writer = painted();
        c.change(*this);
        EXPECT_EQ(flush(writer), c.bytes) << c.name;
        page = blank;
    }
}

TEST_F(WriterTest, AfterTheLastColumnTheNextCellOnTheRowIsAddressed) {
    display::Writer writer = painted();
    put(2, 79, "A", 0x07);
    // A terminal may hold the cursor at the right edge after printing in column 80. Even though
    // this is the cell just written, the column is therefore sent explicitly.
    picture.cursor = {2, 79};
    EXPECT_EQ(flush(writer), "\x1b[3;80HA\x1b[80G");
}

TEST_F(WriterTest, CursorFollowsTheBiosPositionAndShape) {
    struct Case {
        std::uint8_t row, column, start, end;
        const char* bytes;
    };
    // One writer through the sequence: each step sends only what changed.
    const Case steps[] = {
        {0, 0, 6, 7, ""},
        {11, 0, 6, 7, "\x1b[12H"},
        {11, 0, 3, 0, "\x1b[?25l"},              // the packing run's hidden cursor
        {11, 5, 3, 0, ""},                       // a hidden cursor does not move
        {11, 5, 1, 8, "\x1b[6G\x1b[1 q\x1b[?25h"},  // block
        {11, 5, 7, 8, "\x1b[3 q"},               // underline
        {30, 5, 7, 8, "\x1b[?25l"},              // off the page
        {24, 79, 7, 8, "\x1b[25;80H\x1b[?25h"},
    };
    // The paint left the cursor at the top left as an underline, which is why the first step sends
    // nothing. The column change made while hidden is sent when the cursor is shown again, in the
    // block step.
    display::Writer writer = painted();
    for (const Case& s : steps) {
        picture.cursor = {s.row, s.column};
        picture.cursorStart = s.start;
        picture.cursorEnd = s.end;
        EXPECT_EQ(flush(writer), s.bytes) << int{s.row} << "," << int{s.column} << " " << int{s.start} << "-"
                                          << int{s.end};
    }
}

// What a terminfo entry says is missing is never sent.
TEST_F(WriterTest, NoCursorShapesOrVisibilityWhereTheTerminalHasNone) {
    display::Capabilities caps;
    caps.cursorShapes = false;
    display::Writer shapeless = painted(caps);
    picture.cursorStart = 0;
    EXPECT_EQ(flush(shapeless), "");
    picture.cursorStart = 3;
    picture.cursorEnd = 0;
    EXPECT_EQ(flush(shapeless), "\x1b[?25l");

    caps.cursorVisibility = false;
    display::Writer fixed = painted(caps);
    // The picture's cursor is hidden here, yet the full paint must not contain the hide sequence
    // either.
    EXPECT_EQ(sink.writes.back().find("\x1b[?25"), std::string::npos);
    picture.cursor = {5, 5};
    EXPECT_EQ(flush(fixed), "") << "a hidden cursor stays where it was";
    picture.cursorStart = 6;
    picture.cursorEnd = 7;
    EXPECT_EQ(flush(fixed), "\x1b[6;6H") << "a shown one goes to its cell, never shown or hidden";
}

TEST_F(WriterTest, LinuxConsoleCursorShapes) {
    display::Capabilities caps;
    caps.linuxConsole = true;
    display::Writer writer = painted(caps);
    // On the Linux console 2 selects the underline and 6, below, the block.
    EXPECT_NE(sink.writes.back().find("\x1b[?2c\x1b[?25h"), std::string::npos);
    picture.cursorStart = 0;
    EXPECT_EQ(flush(writer), "\x1b[?6c");
}

TEST_F(WriterTest, BlinkSettingRepaintsOnlyCellsWithBitSeven) {
    put(4, 4, "B", 0x9E);
    display::Writer writer = painted();
    picture.blink = false;
    // With blinking off, bit 7 of 9Eh moves the background from colour 1 to colour 9, which is
    // 104. The other cells have the bit clear and look the same, so they are not sent.
    EXPECT_EQ(flush(writer), "\x1b[5;5H\x1b[93;104mB\x1b[H");
}

TEST_F(WriterTest, SixteenColourPaletteGoesToTheTerminalsPalette) {
    display::Writer writer = painted();
    EXPECT_FALSE(writer.paletteTouched());
    picture.palette[1] = pc::Rgb{0, 0, 0x15};   // blue: ANSI 4
    picture.palette[12] = pc::Rgb{0x3F, 0, 0};  // light red: ANSI 9
    // The level 15h becomes 55h. The terminal recolours its cells by itself, so no cell is sent
    // again.
    EXPECT_EQ(flush(writer), "\x1b]4;4;rgb:00/00/55\x1b\\\x1b]4;9;rgb:ff/00/00\x1b\\");
    EXPECT_TRUE(writer.paletteTouched());
    picture.palette = display::defaultTextPalette();
    // Going back to the default sends a reset for each changed entry instead of its colour, which
    // hands back the terminal's own.
    EXPECT_EQ(flush(writer), "\x1b]104;4\x1b\\\x1b]104;9\x1b\\");
}

TEST_F(WriterTest, LinuxConsolePaletteSequence) {
    display::Capabilities caps;
    caps.linuxConsole = true;
    display::Writer writer = painted(caps);
    picture.palette[14] = pc::Rgb{0x3F, 0x3F, 0};
    picture.palette[3] = pc::Rgb{1, 2, 3};
    // Entries go out in BIOS order, 3 before 14, although 14 was set first. Their console numbers
    // are 6 and B, and the levels 1, 2, 3 become 04, 08, 0C.
    EXPECT_EQ(flush(writer), "\x1b]P604080C\x1b]PBFFFF00");
}

TEST_F(WriterTest, TrueColourPaletteChangeRepaintsCellsOfThatColour) {
    put(0, 10, "x", 0x1E);
    put(0, 11, "y", 0x0E);
    display::Capabilities caps;
    caps.colours = Colours::TrueColour;
    display::Writer writer = painted(caps);
    picture.palette[1] = pc::Rgb{0, 0, 0x15};
    // Only x has colour 1 in it; y is yellow on black and stays. In true colour the values travel
    // with the cells, so the terminal's palette is never touched.
    EXPECT_EQ(flush(writer), "\x1b[11G\x1b[38;2;255;255;85;48;2;0;0;85mx\x1b[G");
    EXPECT_FALSE(writer.paletteTouched());
}

TEST_F(WriterTest, WithoutColoursPlainAttributesSendNoSgr) {
    put(0, 0, "Z", 0x17);
    display::Capabilities caps;
    caps.colours = Colours::None;
    display::Writer writer(caps);
    const std::string all = flush(writer);
    // The search starts at 4 to step over the opening reset, whose own m is at index 3.
    EXPECT_EQ(all.find("m", 4), std::string::npos);
    EXPECT_EQ(all.substr(0, 14), "\x1b[0m\x1b[2J\x1b[HZ  ");
    picture.palette[1] = pc::Rgb{1, 1, 1};
    put(0, 0, "Z", 0x47);
    EXPECT_EQ(flush(writer), "") << "neither colour nor palette changes show";
}

// The attributes that carry meaning become the terminal's own.
TEST_F(WriterTest, WithoutColoursMeaningfulAttributesAsReverseDimBoldBlink) {
    struct Case {
        std::uint8_t attribute;
        bool blink;
        const char* sgr;
    };
    const Case cases[] = {
        {0x70, true, "\x1b[7m"},       {0x1F, true, "\x1b[22;1m"},  {0x08, true, "\x1b[22;2m"},
        {0x87, true, "\x1b[5m"},       {0x87, false, "\x1b[7m"},    {0xF0, true, "\x1b[5;7m"},
        {0x9E, false, "\x1b[22;1;7m"}, {0x47, true, ""},              {0x07, false, ""},
    };
    for (const Case& c : cases) {
        display::Capabilities caps;
        caps.colours = Colours::None;
        display::Writer writer = painted(caps);
        // Blink decides how bit 7 reads: 87h blinks with it on and is reversed with it off.
        picture.blink = c.blink;
        put(0, 0, "Z", c.attribute);
        // The cursor is already on this cell, so no move comes first.
        const std::string sent = *c.sgr == '\0' ? "" : std::string(c.sgr) + "Z\x1b[G";
        EXPECT_EQ(flush(writer), sent) << std::hex << int{c.attribute} << " " << c.blink;
        // This also leaves a plain Z for the next case. The cases that expect no bytes depend on
        // that: with a blank there instead, the letter itself would be sent.
        put(0, 0, "Z", 0x07);
        const std::string back = flush(writer);
        EXPECT_EQ(back.find("m") == std::string::npos, *c.sgr == '\0') << "and back to plain: " << back;
    }
}

// Raw code page 437 for terminal programs that use it themselves.
TEST_F(WriterTest, Cp437RawBytesAndControlsAsQuestionMarks) {
    display::Capabilities caps;
    caps.charset = display::Charset::Cp437;
    display::Writer writer = painted(caps);
    put(0, 0, "\xC9\x01\x1B\x7F\x9B\xA0\xFF", 0x07);
    // Character 0 goes out as a space. The cell is still sent, because its byte differs from the
    // blank painted before.
    page[7 * 2] = 0x00;
    // Codes 01h, 1Bh, 7Fh and 9Bh become question marks. Sent raw, 1Bh would start an escape
    // sequence, and 9Bh does so too on terminals with 8-bit controls.
    EXPECT_EQ(flush(writer), "\xC9???\?\xA0\xFF \x1b[G");
}

// Lines switch into the VT100 line-drawing set and back; the rest is ASCII.
TEST_F(WriterTest, FallbackCharsetsOneByteACell) {
    struct Case {
        display::Charset charset;
        const char* sent;
    };
    const Case cases[] = {
        {display::Charset::Dec, "\x1b(0lqk\x1b(Ba#:.\x1b(0x\x1b(B\x1b[G"},
        {display::Charset::Ascii, "+-+a#:.|\x1b[G"},
    };
    for (const Case& c : cases) {
        display::Capabilities caps;
        caps.charset = c.charset;
        display::Writer writer = painted(caps);
        // Three line characters, five others counting the accented letter and the shades, then a
        // vertical bar: the set is switched once per run and not once per character.
        put(0, 0, "\xDA\xC4\xBF\x84\xDB\xB1\xB0\xBA", 0x07);
        EXPECT_EQ(flush(writer), c.sent);
        // Blanks the row again, so that all eight cells differ in the next case too.
        put(0, 0, "        ", 0x07);
    }
}

// Its last row says what size is needed, in reverse video over the page.
TEST_F(WriterTest, SmallerTerminalGetsWhatFits) {
    display::Writer writer({});
    put(0, 9, "AB", 0x07);
    put(3, 0, "C", 0x07);
    picture.cursor = {0, 10};
    // On 3 rows of 10 columns A is the last cell that fits, while B and C fall outside. The notice
    // is cut to ten characters, and the cursor in column 10 is off the screen and so hidden.
    const std::string bytes = flush(writer, {3, 10});
    EXPECT_EQ(bytes, "\x1b[0m\x1b[2J\x1b[H\x1b[25;37;40m         A\x1b[2H          \x1b[3H\x1b[30;47m Terminal \x1b[?25l");
    // Forces a full repaint, so the whole notice can be searched for in one flush.
    writer.invalidate();
    const std::string wide = flush(writer, {3, 79});
    EXPECT_NE(wide.find("\x1b[3H\x1b[30;47m Terminal 79 x 3: needs 80 x 25 \x1b[37;40m "), std::string::npos) << wide;
}

TEST_F(WriterTest, InvalidateClearsAndRepaints) {
    display::Writer writer = painted();
    const std::string first = sink.writes.back();
    writer.invalidate();
    // The repaint ends with the cursor's position alone. Its shape and visibility are still known
    // to the writer and are not sent again.
    EXPECT_EQ(flush(writer), first.substr(0, first.size() - std::string("\x1b[3 q\x1b[?25h").size()));
}

TEST_F(WriterTest, BrokenSinkReportsFailure) {
    display::Writer writer({});
    sink.broken = true;
    // Calls the writer directly, because the fixture's flush expects success.
    EXPECT_FALSE(writer.flush(picture, {}, sink));
}

// The packing run's status window (columns 11 to 67, rows 7 to 11) opening
// over a page of text and closing again, one flush per frame.
class WindowAnimation : public WriterTest {
protected:
    // Draws a double-lined box with a blank inside into the page, corners included, and sends
    // nothing. Coordinates count from 0 and both ends belong to the box.
    void frame(int x1, int y1, int x2, int y2) {
        for (int r = y1; r <= y2; ++r) {
            for (int c = x1; c <= x2; ++c) {
                const bool side = c == x1 || c == x2;
                const bool edge = r == y1 || r == y2;
                std::uint8_t ch = ' ';
                if (edge && side) {
                    ch = r == y1 ? (c == x1 ? 0xC9 : 0xBB) : (c == x1 ? 0xC8 : 0xBC);
                } else if (edge) {
                    ch = 0xCD;
                } else if (side) {
                    ch = 0xBA;
                }
                page[(r * 80 + c) * 2] = ch;
                page[(r * 80 + c) * 2 + 1] = 0x1F;
            }
        }
    }

    int changedCells(const std::array<std::uint8_t, 4000>& before) const {
        int n = 0;
        // A cell counts once, whether its character, its attribute or both changed.
        for (std::size_t i = 0; i < page.size(); i += 2) n += page[i] != before[i] || page[i + 1] != before[i + 1];
        return n;
    }

    std::size_t sent = 0;
    int changed = 0;
    int frames = 0;

    // Needs a copy of the page taken before the frame was drawn; the counts are added up over the
    // whole animation.
    void step(display::Writer& writer, const std::array<std::uint8_t, 4000>& before) {
        const std::size_t writes = sink.writes.size();
        sent += flush(writer).size();
        changed += changedCells(before);
        // Counts writes, so a flush that sent nothing adds no frame.
        frames += sink.writes.size() - writes;
    }
};

TEST_F(WindowAnimation, SendsAtMostTwelveBytesPerChangedCellInSixteenColours) {
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            page[(r * 80 + c) * 2] = static_cast<std::uint8_t>('a' + (r + c) % 26);
            // Every 20 columns the background changes, 07h, 17h, 27h and 37h, so uncovering the
            // page costs colour changes within a row.
            page[(r * 80 + c) * 2 + 1] = static_cast<std::uint8_t>(0x07 + (c / 20) * 0x10);
        }
    }
    const std::array<std::uint8_t, 4000> background = page;
    // Hides the cursor, so no bytes go to moving it back after each frame.
    picture.cursorStart = 3;
    picture.cursorEnd = 0;
    display::Writer writer = painted();
    int x1 = 38, x2 = 40, y1 = 8, y2 = 10;
    for (int k = 1; k <= 27; ++k) {
        const auto before = page;
        frame(x1, y1, x2, y2);
        step(writer, before);
        if (x1 != 11) --x1;
        if (x2 != 67) ++x2;
        // The window grows sideways from the start but upwards and downwards only after the second
        // frame. The 27th frame covers columns 12 to 66; the full width is first drawn by the
        // closing loop.
        if (k > 1 && y1 != 7) --y1;
        if (k > 1 && y2 != 11) ++y2;
    }
    for (int k = 1; k <= 27; ++k) {
        const auto before = page;
        // The text is put back under the whole window before the narrower box is drawn. Cells
        // covered again at once end up unchanged, so the writer does not send them.
        for (int r = 7; r <= 11; ++r) {
            for (int c = 11; c <= 67; ++c) {
                page[(r * 80 + c) * 2] = background[(r * 80 + c) * 2];
                page[(r * 80 + c) * 2 + 1] = background[(r * 80 + c) * 2 + 1];
            }
        }
        // Runs from columns 11 to 67 down to 37 to 41.
        frame(10 + k, 7, 68 - k, 11);
        step(writer, before);
    }
    EXPECT_EQ(frames, 54);
    // Makes sure the limit below is measured on a real amount of change.
    EXPECT_GT(changed, 1000);
    EXPECT_LE(sent, static_cast<std::size_t>(changed) * 12) << sent << " bytes for " << changed << " cells";
}

}  // namespace
