// The writer's bytes fed to libvterm, a terminal of its own: after every
// flush of a long sequence of random changes, the terminal shows exactly the
// page, in both colour modes and on a terminal smaller than the page.

#include <vterm.h>

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "platform/display/cp437.h"
#include "platform/display/writer.h"

namespace {

class VtermSink : public display::Sink {
public:
    VtermSink(int rows, int columns) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
                if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VtermSink*>(user)->cursorVisible = value->boolean;
                return 1;
            };
            return c;
        }();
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

int terminalIndex(int c) { return c < 8 ? display::ansiColour(c) : 8 + display::ansiColour(c - 8); }

bool sameColour(const VTermColor& got, int biosColour, display::Colours colours, const display::TextPalette& palette) {
    if (colours == display::Colours::Ansi16) {
        return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == terminalIndex(biosColour);
    }
    const pc::Rgb& want = palette[biosColour];
    return VTERM_COLOR_IS_RGB(&got) && got.rgb.red == display::eightBit(want.red) &&
           got.rgb.green == display::eightBit(want.green) && got.rgb.blue == display::eightBit(want.blue);
}

// Counts the cells the terminal shows differently from the picture.
int differences(const VtermSink& terminal, const display::Picture& p, display::TerminalSize size,
                display::Colours colours) {
    int wrong = 0;
    for (int r = 0; r < size.rows; ++r) {
        for (int c = 0; c < size.columns; ++c) {
            const std::uint8_t ch = p.cells[(r * 80 + c) * 2];
            const std::uint8_t attribute = p.cells[(r * 80 + c) * 2 + 1];
            const VTermScreenCell got = terminal.cell(r, c);
            const int background = p.blink ? attribute >> 4 & 7 : attribute >> 4;
            const bool ok = got.chars[0] == display::cp437ToUnicode(ch) &&
                            sameColour(got.fg, attribute & 0x0F, colours, p.palette) &&
                            sameColour(got.bg, background, colours, p.palette) &&
                            got.attrs.blink == (p.blink && (attribute & 0x80) != 0);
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
    std::mt19937 random(4);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    for (int frame = 0; frame < 300; ++frame) {
        // A block fill, as windows draw, and a few single cells.
        const int top = pick(25), left = pick(80), height = 1 + pick(6), width = 1 + pick(30);
        const auto fill = static_cast<std::uint8_t>(pick(256));
        const auto attribute = static_cast<std::uint8_t>(pick(256));
        for (int r = top; r < std::min(25, top + height); ++r) {
            for (int c = left; c < std::min(80, left + width); ++c) {
                page[(r * 80 + c) * 2] = static_cast<std::uint8_t>(fill + c);
                page[(r * 80 + c) * 2 + 1] = attribute;
            }
        }
        for (int k = 0; k < 5; ++k) {
            const int at = pick(2000);
            page[at * 2] = static_cast<std::uint8_t>(pick(256));
            page[at * 2 + 1] = static_cast<std::uint8_t>(pick(256));
        }
        if (frame % 37 == 0) picture.blink = !picture.blink;
        if (frame % 11 == 0) {
            const auto level = [&pick] { return static_cast<std::uint8_t>(pick(64)); };
            picture.palette[pick(16)] = pc::Rgb{level(), level(), level()};
        }
        if (frame % 50 == 0) picture.palette = display::defaultTextPalette();
        picture.cursor = pc::CursorPosition{static_cast<std::uint8_t>(pick(25)), static_cast<std::uint8_t>(pick(80))};
        picture.cursorStart = frame % 5 == 0 ? 3 : 6;
        picture.cursorEnd = frame % 5 == 0 ? 0 : 7;
        ASSERT_TRUE(writer.flush(picture, setup.size, terminal));

        ASSERT_EQ(differences(terminal, picture, setup.size, setup.colours), 0) << "frame " << frame;
        const bool visible = picture.cursorStart <= picture.cursorEnd && picture.cursor.row < setup.size.rows &&
                             picture.cursor.column < setup.size.columns;
        ASSERT_EQ(terminal.cursorVisible, visible) << "frame " << frame;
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

}  // namespace
