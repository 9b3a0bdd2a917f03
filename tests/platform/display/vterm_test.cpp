// The writer's bytes fed to libvterm, a terminal of its own: after every
// flush of a long sequence of random changes, the terminal shows exactly the
// page, in both colour modes and on a terminal smaller than the page.

#include <vterm.h>

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "platform/display/cp437.h"
#include "platform/display/fallback_glyphs.h"
#include "platform/display/writer.h"

namespace {

// Plays the writer's bytes into a libvterm terminal and lets a test read back cells and cursor. It
// owns the VTerm, and libvterm keeps a pointer to this object for its callbacks, so copying is
// forbidden.
class VtermSink : public display::Sink {
public:
    VtermSink(int rows, int columns, bool utf8 = true) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, utf8 ? 1 : 0);
        screen_ = vterm_obtain_screen(vt_);
        // The table is static because libvterm keeps the pointer to it rather than a copy.
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
                // Cursor visibility arrives only as a property change, so it is noted here for the
                // tests to read.
                if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VtermSink*>(user)->cursorVisible = value->boolean;
                return 1;
            };
            return c;
        }();
        // The callbacks are set before the reset, so that property changes the reset reports
        // arrive too.
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
    }
    ~VtermSink() override { vterm_free(vt_); }
    VtermSink(const VtermSink&) = delete;
    VtermSink& operator=(const VtermSink&) = delete;

    bool write(std::string_view bytes) override {
        vterm_input_write(vt_, bytes.data(), bytes.size());
        return true;
    }

    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        return c;
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

    bool cursorVisible = true;

private:
    VTerm* vt_;
    VTermScreen* screen_;
};

// Swaps red and blue within each half of the sixteen colours: 1 becomes 4, and 12 becomes 8 + 1 =
// 9.
int terminalIndex(int c) { return c < 8 ? display::ansiColour(c) : 8 + display::ansiColour(c - 8); }

// The kind of colour is checked as well as its value, so an RGB colour that merely looks right
// fails in sixteen-colour mode. The palette matters only in true colour, where its six-bit levels
// are scaled to eight bits first.
bool sameColour(const VTermColor& got, int biosColour, display::Colours colours, const display::TextPalette& palette) {
    if (colours == display::Colours::Ansi16) {
        return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == terminalIndex(biosColour);
    }
    const pc::Rgb& want = palette[biosColour];
    return VTERM_COLOR_IS_RGB(&got) && got.rgb.red == display::eightBit(want.red) &&
           got.rgb.green == display::eightBit(want.green) && got.rgb.blue == display::eightBit(want.blue);
}

// Counts the cells the terminal shows differently from the picture; a
// terminal smaller than the page has the size it needs on its last row, black
// on light grey in the default palette.
int differences(const VtermSink& terminal, const display::Picture& p, display::TerminalSize size,
                display::Colours colours) {
    std::string notice;
    // On 60 x 20 the notice is 33 characters long, so it covers columns 0 to 32 of row 19 and the
    // page shows again from column 33.
    if (size.rows < 25 || size.columns < 80) {
        notice = " Terminal " + std::to_string(size.columns) + " x " + std::to_string(size.rows) + ": needs 80 x 25 ";
    }
    int wrong = 0;
    for (int r = 0; r < size.rows; ++r) {
        for (int c = 0; c < size.columns; ++c) {
            const bool inNotice = r == size.rows - 1 && c < static_cast<int>(notice.size());
            // The page is 80 cells wide whatever the terminal's width, so the index steps by 80
            // and not by size.columns.
            const std::uint8_t ch = inNotice ? static_cast<std::uint8_t>(notice[c]) : p.cells[(r * 80 + c) * 2];
            const std::uint8_t attribute = inNotice ? 0x70 : p.cells[(r * 80 + c) * 2 + 1];
            const bool blink = p.blink && !inNotice;
            const display::TextPalette& palette = inNotice ? display::defaultTextPalette() : p.palette;
            const VTermScreenCell got = terminal.cell(r, c);
            // With blinking on, bit 7 is not part of the background: 9Eh is blinking yellow on
            // blue, colour 1. With it off the background is colour 9.
            const int background = blink ? attribute >> 4 & 7 : attribute >> 4;
            const bool ok = got.chars[0] == display::cp437ToUnicode(ch) &&
                            sameColour(got.fg, attribute & 0x0F, colours, palette) &&
                            sameColour(got.bg, background, colours, palette) &&
                            got.attrs.blink == (blink && (attribute & 0x80) != 0);
            wrong += !ok;
        }
    }
    return wrong;
}

struct Terminal {
    display::Colours colours;
    display::TerminalSize size;
};

class VtermTest : public testing::TestWithParam<Terminal> {};

// One writer and one terminal live through all 300 frames. The writer sends differences from what
// it believes is on the screen, so a wrong belief left by one frame shows up as a wrong cell in
// that comparison or a later one.
TEST_P(VtermTest, ShowsThePageAfterEveryFlushOfRandomChanges) {
    const Terminal setup = GetParam();
    std::array<std::uint8_t, 4000> page{};
    for (std::size_t i = 0; i < page.size(); i += 2) page[i + 1] = 0x07;
    display::Picture picture;
    picture.cells = page.data();
    display::Capabilities caps;
    caps.colours = setup.colours;
    display::Writer writer(caps);
    VtermSink terminal(setup.size.rows, setup.size.columns);
    // A fixed seed gives the same frames on every run, so a failing frame number can be reached
    // again.
    std::mt19937 random(4);
    // Gives 0 to n - 1, so n must be positive. The plain remainder keeps the sequence the same
    // with every standard library, which a distribution class would not promise.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    for (int frame = 0; frame < 300; ++frame) {
        // A block fill, as windows draw, and a few single cells.
        const int top = pick(25), left = pick(80), height = 1 + pick(6), width = 1 + pick(30);
        const auto fill = static_cast<std::uint8_t>(pick(256));
        const auto attribute = static_cast<std::uint8_t>(pick(256));
        // The block is clipped at the page's edges: from row 23 with height 6 only rows 23 and 24
        // are filled.
        for (int r = top; r < std::min(25, top + height); ++r) {
            for (int c = left; c < std::min(80, left + width); ++c) {
                // The character changes with the column and wraps at 256, so fill 250 at column 10
                // stores 4. Control codes and graphics therefore turn up in runs as well.
                page[(r * 80 + c) * 2] = static_cast<std::uint8_t>(fill + c);
                page[(r * 80 + c) * 2 + 1] = attribute;
            }
        }
        for (int k = 0; k < 5; ++k) {
            const int at = pick(2000);
            page[at * 2] = static_cast<std::uint8_t>(pick(256));
            page[at * 2 + 1] = static_cast<std::uint8_t>(pick(256));
        }
        // Switching blink changes the look of cells whose bytes stay the same, so the writer has
        // to notice more than changed bytes.
        if (frame % 37 == 0) picture.blink = !picture.blink;
        if (frame % 11 == 0) {
            const auto level = [&pick] { return static_cast<std::uint8_t>(pick(64)); };
            // Braces evaluate their parts from left to right, which keeps the three random levels
            // in a fixed order.
            picture.palette[pick(16)] = pc::Rgb{level(), level(), level()};
        }
        // This comes after the random entry, so on a frame where both fall due, such as frame 0,
        // the default palette wins.
        if (frame % 50 == 0) picture.palette = display::defaultTextPalette();
        picture.cursor = pc::CursorPosition{static_cast<std::uint8_t>(pick(25)), static_cast<std::uint8_t>(pick(80))};
        // A start line below the end line, 3 and 0, hides the cursor on every fifth frame; 6 and 7
        // show an underline.
        picture.cursorStart = frame % 5 == 0 ? 3 : 6;
        picture.cursorEnd = frame % 5 == 0 ? 0 : 7;
        ASSERT_TRUE(writer.flush(picture, setup.size, terminal));

        ASSERT_EQ(differences(terminal, picture, setup.size, setup.colours), 0) << "frame " << frame;
        // On 60 x 20 the random position is often outside the terminal, and the cursor must then
        // be hidden.
        const bool visible = picture.cursorStart <= picture.cursorEnd && picture.cursor.row < setup.size.rows &&
                             picture.cursor.column < setup.size.columns;
        ASSERT_EQ(terminal.cursorVisible, visible) << "frame " << frame;
        // The position is compared only for a visible cursor, since the writer leaves a hidden one
        // wherever drawing ended.
        if (visible) {
            ASSERT_EQ(terminal.cursor().row, picture.cursor.row) << "frame " << frame;
            ASSERT_EQ(terminal.cursor().col, picture.cursor.column) << "frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ColourModesAndSizes, VtermTest,
                         testing::Values(Terminal{display::Colours::Ansi16, {25, 80}},
                                         Terminal{display::Colours::TrueColour, {25, 80}},
                                         Terminal{display::Colours::Ansi16, {20, 60}}),
                         [](const testing::TestParamInfo<Terminal>& info) {
                             const Terminal& t = info.param;
                             return std::string(t.colours == display::Colours::Ansi16 ? "Ansi16_" : "TrueColour_") +
                                    std::to_string(t.size.columns) + "x" + std::to_string(t.size.rows);
                         });

// The VT100 special-graphics glyph that libvterm shows for each line letter.
char32_t vt100Glyph(char line) {
    switch (line) {
    case 'j': return U'\u2518';
    case 'k': return U'\u2510';
    case 'l': return U'\u250C';
    case 'm': return U'\u2514';
    case 'n': return U'\u253C';
    case 'q': return U'\u2500';
    case 't': return U'\u251C';
    case 'u': return U'\u2524';
    case 'v': return U'\u2534';
    case 'w': return U'\u252C';
    // The letter x, the vertical bar, is handled here.
    default: return U'\u2502';
    }
}

// All 256 characters, one per cell, played into a terminal that is not
// UTF-8: each cell is one column, so every cell lands where it belongs.
TEST(VtermCharsets, EveryCellOneColumnInTheLineDrawingSetAndInAscii) {
    std::array<std::uint8_t, 4000> page{};
    for (int i = 0; i < 2000; ++i) {
        // The cast wraps, so the 256 characters repeat through the page. As 80 does not divide 256
        // they shift columns each time: code 0 returns at row 3, column 16.
        page[i * 2] = static_cast<std::uint8_t>(i);
        page[i * 2 + 1] = 0x07;
    }
    display::Picture picture;
    picture.cells = page.data();
    for (display::Charset charset : {display::Charset::Dec, display::Charset::Ascii}) {
        display::Capabilities caps;
        caps.charset = charset;
        display::Writer writer(caps);
        // UTF-8 is off, so a multibyte character would be taken byte by byte and push the rest of
        // its row out of place.
        VtermSink terminal(25, 80, false);
        ASSERT_TRUE(writer.flush(picture, {}, terminal));
        for (int i = 0; i < 2000; ++i) {
            const auto ch = static_cast<std::uint8_t>(i);
            // A zero from vt100Line means the set has no line for this character, and the ASCII
            // substitute is expected instead.
            const char line = charset == display::Charset::Dec ? display::vt100Line(ch) : 0;
            const char32_t want = line != 0 ? vt100Glyph(line) : static_cast<char32_t>(display::asciiGlyph(ch));
            ASSERT_EQ(terminal.cell(i / 80, i % 80).chars[0], want)
                << "cell " << i << " charset " << static_cast<int>(charset);
        }
        // The flush left the cursor at row 0, column 0, so the letter lands there. Were the
        // line-drawing set still selected, x would show as a vertical bar.
        terminal.write("x");
        EXPECT_EQ(terminal.cell(0, 0).chars[0], U'x') << "the terminal is back in ASCII";
    }
}

TEST(VtermNoColor, MeaningAsReverseBoldAndBlink) {
    std::array<std::uint8_t, 4000> page{};
    // In order these should look plain, reversed, bold, blinking, and bold with blinking. The blue
    // background of 1Fh and 9Eh leaves no trace; only the bright foreground counts, as bold.
    const std::uint8_t attributes[] = {0x07, 0x70, 0x1F, 0x87, 0x9E};
    for (int i = 0; i < 2000; ++i) {
        page[i * 2] = 'A';
        page[i * 2 + 1] = attributes[i % 5];
    }
    display::Picture picture;
    picture.cells = page.data();
    display::Capabilities caps;
    caps.colours = display::Colours::None;
    display::Writer writer(caps);
    VtermSink terminal(25, 80);
    ASSERT_TRUE(writer.flush(picture, {}, terminal));
    struct Look {
        bool reverse, bold, blink;
    };
    // Matches the attributes by position, so both lists must keep the same order and length.
    const Look looks[] = {{false, false, false}, {true, false, false}, {false, true, false},
                          {false, false, true},  {false, true, true}};
    for (int i = 0; i < 2000; ++i) {
        const VTermScreenCell got = terminal.cell(i / 80, i % 80);
        const Look& want = looks[i % 5];
        ASSERT_EQ(got.attrs.reverse, want.reverse) << "cell " << i;
        ASSERT_EQ(got.attrs.bold, want.bold) << "cell " << i;
        ASSERT_EQ(got.attrs.blink, want.blink) << "cell " << i;
    }
}

}  // namespace
