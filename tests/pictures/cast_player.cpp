// Plays a terminal's output into libvterm, a terminal of its own, and prints
// its screen after each part in the shape of the dump display, so a test can
// hold what a recording shows up against the pages the program drew.
//
// Usage: cast_player ROWS COLUMNS < PARTS, where each part is a line
// "part LENGTH" and LENGTH bytes. After each part it prints "screen", the
// rows as UTF-8 text, the rows' cells as PC attributes in hex (colour 0 to
// 15 from the terminal's palette index, red and blue swapped back; blink as
// bit 7), then "cursor COLUMN ROW visible 0|1 altscreen 0|1", 1-based.

#include <vterm.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Props {
    bool cursorVisible = true;
    bool altScreen = false;
};

int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* props = static_cast<Props*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) props->cursorVisible = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) props->altScreen = value->boolean != 0;
    return 1;
}

int biosColour(const VTermColor& colour, int byDefault) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return byDefault;
    if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -1;
    const int index = colour.indexed.idx;
    const int low = index & 7;
    return (index & 8) | (low & 2) | (low & 1) << 2 | (low & 4) >> 2;
}

void appendUtf8(std::string& out, std::uint32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | u >> 6);
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | u >> 12);
        out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | u >> 18);
        out += static_cast<char>(0x80 | (u >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

void printScreen(VTerm* vt, VTermScreen* screen, const Props& props, int rows, int columns) {
    std::string text = "screen\n";
    std::string attributes;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
            appendUtf8(text, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
            int foreground = biosColour(cell.fg, 7);
            int background = biosColour(cell.bg, 0);
            if (cell.attrs.reverse) std::swap(foreground, background);
            char hex[4];
            const bool known = foreground >= 0 && background >= 0;
            std::snprintf(hex, sizeof hex, "%02X", known ? (cell.attrs.blink ? 0x80 : 0) | background << 4 | foreground : 0);
            attributes += known ? hex : "??";
        }
        text += '\n';
        attributes += '\n';
    }
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    std::cout << text << attributes << "cursor " << pos.col + 1 << ' ' << pos.row + 1 << " visible "
              << props.cursorVisible << " altscreen " << props.altScreen << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: cast_player ROWS COLUMNS < PARTS\n";
        return 2;
    }
    const int rows = std::stoi(argv[1]);
    const int columns = std::stoi(argv[2]);
    VTerm* vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    Props props;
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = setTermProp;
    vterm_screen_set_callbacks(screen, &callbacks, &props);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    std::string header;
    while (std::getline(std::cin, header)) {
        std::size_t length = 0;
        if (std::sscanf(header.c_str(), "part %zu", &length) != 1) {
            std::cerr << "cast_player: not a part: " << header << '\n';
            return 1;
        }
        std::vector<char> bytes(length);
        if (!std::cin.read(bytes.data(), static_cast<std::streamsize>(length))) {
            std::cerr << "cast_player: a part ends early\n";
            return 1;
        }
        vterm_input_write(vt, bytes.data(), bytes.size());
        printScreen(vt, screen, props, rows, columns);
    }
    vterm_free(vt);
    return 0;
}
