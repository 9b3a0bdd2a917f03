// Compares what tmux shows (capture-pane -e -p -N on standard input) with the
// page the showcase program draws, cell by cell: glyph, colours and blink.
//
//   capture_check screen[=COLUMNSxROWS] 16|truecolor|none [showcase options]
//   capture_check transcript 16|truecolor|none [showcase options]
//
// "screen" checks the 25 rows of 80 or what a smaller terminal shows of
// them, and that a larger one is blank beyond; "transcript" the rows printed
// after exit, each up to its last non-blank cell.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/display/cp437.h"
#include "platform/display/style.h"
#include "platform/display/transcript.h"
#include "showcase_page.h"

namespace {

// Lies outside the palette indexes and the marked RGB values, so a colour that was never set can't
// pass for black, which is index 0.
constexpr int kDefault = -1;
// A bit above the 24 bits of colour, which keeps RGB 0,0,5 (0x1000005) apart from palette index 5.
constexpr int kRgb = 1 << 24;

// The attributes of the terminal's own besides blink: reverse, bold, dim.
struct Looks {
    bool reverse = false;
    bool bold = false;
    bool dim = false;
    bool operator==(const Looks&) const = default;
};

// The default value is a blank in the terminal's own colours. It stands both for a cell the
// capture lacks and for one expected beyond the page.
struct Cell {
    char32_t glyph = U' ';
    int foreground = kDefault;
    int background = kDefault;
    bool blink = false;
    Looks looks;
    bool operator==(const Cell&) const = default;
};

using Grid = std::vector<std::vector<Cell>>;

// The pen: what the escape sequences so far have set, copied into each cell as it is read.
struct Sgr {
    int foreground = kDefault;
    int background = kDefault;
    bool blink = false;
    Looks looks;
};

// Applies the parameters of one sequence from left to right, so a later one overrides an earlier
// one. Codes it doesn't know are passed over.
void applySgr(Sgr& sgr, const std::vector<int>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int n = p[i];
        // Tens of 3 and 9 mean the foreground: 97 / 10 is 9, while 104 / 10 is 10 and picks the
        // background. For codes that aren't colours the pointer is set too, but not used.
        int* colour = n / 10 == 3 || n / 10 == 9 ? &sgr.foreground : &sgr.background;
        if (n == 0) {
            sgr = Sgr{};
        } else if (n == 5) {
            sgr.blink = true;
        } else if (n == 25) {
            sgr.blink = false;
        } else if (n == 1 || n == 2) {
            (n == 1 ? sgr.looks.bold : sgr.looks.dim) = true;
        } else if (n == 22) {
            sgr.looks.bold = sgr.looks.dim = false;
        } else if (n == 7 || n == 27) {
            sgr.looks.reverse = n == 7;
        } else if (n == 39 || n == 49) {
            *colour = kDefault;
        } else if ((n == 38 || n == 48) && i + 1 < p.size() && p[i + 1] == 5 && i + 2 < p.size()) {
            *colour = p[i + 2];
            // Steps over the operands so they aren't taken for codes: in 38;5;1 the 5 would turn
            // on blink and the 1 bold.
            i += 2;
        } else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            *colour = kRgb | p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4];
            // 38;2;255;127;0 gives 0x1FF7F00; without the skip its last 0 would reset the whole
            // pen.
            i += 4;
        } else if ((n >= 30 && n <= 37) || (n >= 40 && n <= 47)) {
            *colour = n % 10;
        } else if ((n >= 90 && n <= 97) || (n >= 100 && n <= 107)) {
            *colour = 8 + n % 10;
        }
    }
}

// Decodes one UTF-8 character and leaves i after it; i must be inside s on entry. For E2 96 84
// extra is 2 and the mask 0x0F, so u goes 2, 0x96, 0x2584. Input that ends inside a character
// gives the bits read so far.
char32_t nextCodePoint(const std::string& s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t u = extra == 0 ? b : b & (0x3F >> extra);
    while (extra-- > 0 && i < s.size()) u = u << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return u;
}

// Splits the capture into rows of cells. The pen is not reset at a newline, because a colour can
// carry on into the next row. A final newline leaves an empty last row, which main reads as
// blanks.
Grid parse(const std::string& s) {
    Grid grid(1);
    Sgr sgr;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '\n') {
            grid.emplace_back();
            ++i;
        } else if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
            // Looks for the letter that ends the sequence. Those that end in anything but m are
            // skipped whole, so their characters don't become cells.
            std::size_t end = s.find_first_of("ABCDEFGHJKSTfmhlr", i + 2);
            if (end == std::string::npos) break;
            if (s[end] == 'm') {
                // Starting from one zero makes the empty sequence ESC[m a reset, and an omitted
                // parameter counts as 0.
                std::vector<int> params{0};
                for (std::size_t k = i + 2; k < end; ++k) {
                    // Colons separate like semicolons, so 38:5:208 and 38;5;208 read the same.
                    if (s[k] == ';' || s[k] == ':') params.push_back(0);
                    else params.back() = params.back() * 10 + (s[k] - '0');
                }
                applySgr(sgr, params);
            }
            i = end + 1;
        } else {
            grid.back().push_back(Cell{nextCodePoint(s, i), sgr.foreground, sgr.background, sgr.blink, sgr.looks});
        }
    }
    return grid;
}

// The PC and ANSI number the eight base colours in different orders, so only the low part is
// mapped: 12 becomes 8 + ansiColour(4).
int terminalIndex(int c) { return c < 8 ? display::ansiColour(c) : 8 + display::ansiColour(c - 8); }

// Works out what the terminal should show for one character and attribute pair. In the colour
// modes the attribute is decoded here rather than by styleOf, so looks stay unset there.
Cell expected(std::uint8_t ch, std::uint8_t attribute, display::Colours colours, const showcase::Options& options,
              const display::TextPalette& palette) {
    Cell cell;
    cell.glyph = display::cp437ToUnicode(ch);
    const bool blink = !options.bright;
    if (colours == display::Colours::None) {
        const display::Style style = display::styleOf(attribute, blink, colours, palette);
        cell.blink = style.blink;
        cell.looks = Looks{style.reverse, style.bold, style.dim};
        return cell;
    }
    const int fg = attribute & 0x0F;
    // Bit 7 is either blink or the fourth background bit. 0x9E is a blinking 14 on 1 by default,
    // and a steady 14 on 9 with the bright option.
    const int bg = blink ? (attribute >> 4 & 7) : attribute >> 4;
    cell.blink = blink && (attribute & 0x80) != 0;
    if (colours == display::Colours::Ansi16) {
        cell.foreground = terminalIndex(fg);
        cell.background = terminalIndex(bg);
    } else {
        const auto rgb = [&](int c) {
            const pc::Rgb& v = palette[c];
            return kRgb | display::eightBit(v.red) << 16 | display::eightBit(v.green) << 8 | display::eightBit(v.blue);
        };
        cell.foreground = rgb(fg);
        cell.background = rgb(bg);
    }
    return cell;
}

// Colours print in hex: a default one shows as FFFFFFFF, and an RGB one has a leading 1.
std::string describe(const Cell& c) {
    std::string s;
    display::appendUtf8(s, c.glyph);
    char text[64];
    std::snprintf(text, sizeof text, " fg %X bg %X%s%s%s%s", c.foreground, c.background, c.blink ? " blink" : "",
                  c.looks.reverse ? " reverse" : "", c.looks.bold ? " bold" : "", c.looks.dim ? " dim" : "");
    return s + text;
}

// Keeps the last non-blank column plus one, so blanks between words count; an empty row gives 0.
int usedCells(const std::uint8_t* row) {
    int used = 0;
    for (int c = 0; c < 80; ++c) {
        if (!display::isBlankCell(row[c * 2])) used = c + 1;
    }
    return used;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: capture_check screen|transcript 16|truecolor|none [options]\n");
        return 2;
    }
    // Compares six characters, so both "screen" and "screen=100x30" match.
    const bool screen = std::strncmp(argv[1], "screen", 6) == 0;
    int width = 80;
    int height = 25;
    if (std::strncmp(argv[1], "screen=", 7) == 0 && std::sscanf(argv[1] + 7, "%dx%d", &width, &height) != 2) return 2;
    const display::Colours colours = std::strcmp(argv[2], "16") == 0          ? display::Colours::Ansi16
                                     : std::strcmp(argv[2], "truecolor") == 0 ? display::Colours::TrueColour
                                                                              : display::Colours::None;
    showcase::Options options;
    if (!showcase::parseOptions(argc - 3, argv + 3, options)) return 2;
    std::uint8_t page[4000];
    showcase::fillPage(page);
    display::TextPalette palette = display::defaultTextPalette();
    // The same entry that showcase sets through the DAC for this option.
    if (options.palette) palette[5] = pc::Rgb{showcase::kOrange[0], showcase::kOrange[1], showcase::kOrange[2]};

    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const Grid grid = parse(input);
    int wrong = 0;
    int checked = 0;
    // fillPage leaves the 25th row blank, so a transcript is compared on the 24 above it.
    const int rows = screen ? height : 24;
    // A terminal smaller than the page says on its last row what it needs.
    std::string notice;
    if (screen && (width < 80 || height < 25)) {
        notice = " Terminal " + std::to_string(width) + " x " + std::to_string(height) + ": needs 80 x 25 ";
    }
    // The notice is expected in the default palette with blink on, whatever options the page was
    // drawn with.
    showcase::Options plainOptions;
    for (int r = 0; r < rows; ++r) {
        const int columns = screen ? width : usedCells(page + r * 160);
        for (int c = 0; c < columns; ++c) {
            const bool onPage = r < 25 && c < 80;
            // In a 100x20 terminal the notice is on row index 19; in a 60x30 one it is on 24, the
            // page's last row, not the terminal's.
            const bool inNotice = r == std::min(rows, 25) - 1 && c < static_cast<int>(notice.size());
            const Cell want = inNotice ? expected(static_cast<std::uint8_t>(notice[c]), 0x70, colours, plainOptions,
                                                  display::defaultTextPalette())
                              : onPage ? expected(page[(r * 80 + c) * 2], page[(r * 80 + c) * 2 + 1], colours,
                                                  options, palette)
                                       : Cell{};
            const bool present = r < static_cast<int>(grid.size()) && c < static_cast<int>(grid[r].size());
            // tmux leaves out blanks in the default colours at a row's end.
            const Cell got = present ? grid[r][c] : Cell{};
            ++checked;
            if (got == want) continue;
            // Only the first ten differences are printed, but all are counted for the total and
            // the exit code.
            if (++wrong <= 10) {
                std::printf("row %d column %d: want %s, got %s\n", r + 1, c + 1, describe(want).c_str(),
                            describe(got).c_str());
            }
        }
    }
    std::printf("%d of %d cells differ\n", wrong, checked);
    return wrong == 0 ? 0 : 1;
}
