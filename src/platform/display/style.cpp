/*
 * Turns a text cell's attribute byte into a look for the terminal and writes the SGR sequence
 * between two looks. styleOf splits the byte into a Style, whose colours hold finished SGR codes,
 * packed RGB or zero, depending on the Colours mode. appendSgr compares two Styles and writes only
 * what differs, so both functions must be given the same mode: the same number means something
 * else in another one.
 */
#include "platform/display/style.h"

namespace display {
namespace {

// Red lands in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, the order in which appendColour
// takes them apart.
std::uint32_t packed(const pc::Rgb& c) {
    return static_cast<std::uint32_t>(eightBit(c.red) << 16 | eightBit(c.green) << 8 | eightBit(c.blue));
}

// Colours 8 to 15 take the bright base: foreground 12 is 90 + ansiColour(4) = 91.
std::uint32_t ansiCode(int c, int dark, int bright) {
    return static_cast<std::uint32_t>(c < 8 ? dark + ansiColour(c) : bright + ansiColour(c - 8));
}

void appendNumber(std::string& out, std::uint32_t n) { out += std::to_string(n); }

void appendColour(std::string& out, std::uint32_t value, Colours colours, const char* trueColourLead) {
    // In this mode the value is already a whole SGR code, so the true colour lead is left out.
    if (colours == Colours::Ansi16) {
        appendNumber(out, value);
        return;
    }
    out += trueColourLead;
    appendNumber(out, value >> 16);
    out += ';';
    appendNumber(out, value >> 8 & 0xFF);
    out += ';';
    appendNumber(out, value & 0xFF);
}

}  // namespace

TextPalette textPalette(const pc::Dac& dac) {
    TextPalette palette;
    for (int c = 0; c < 16; ++c) palette[c] = dac.colour(pc::textColourRegister(c));
    return palette;
}

const TextPalette& defaultTextPalette() {
    static const TextPalette palette = textPalette(pc::Dac{});
    return palette;
}

// Bits 1 and 3 stay, bits 0 and 2 trade places: 1 becomes 4, and 6 becomes 3.
int ansiColour(int c) { return (c & 0b1010) | (c & 1) << 2 | (c & 4) >> 2; }

// Adding 31 rounds to the nearest value: level 32 gives 8191 / 63 = 130, where plain division
// would give 129.
int eightBit(int level) { return (level * 255 + 31) / 63; }

Style styleOf(std::uint8_t attribute, bool blink, Colours colours, const TextPalette& palette) {
    const int fg = attribute & 0x0F;
    // Attribute 0x9F has background 1 when bit 7 means blink, and background 9 when it doesn't.
    const int bg = blink ? (attribute >> 4 & 0x07) : attribute >> 4;
    Style style;
    style.blink = blink && (attribute & 0x80) != 0;
    if (colours == Colours::None) {
        // Backgrounds 1 to 6 look like black here, so 0x07 and 0x17 give equal Styles and no
        // sequence between them.
        style.reverse = bg == 7 || bg >= 8;
        style.dim = fg == 8;
        style.bold = fg > 8;
    } else if (colours == Colours::Ansi16) {
        style.foreground = ansiCode(fg, 30, 90);
        style.background = ansiCode(bg, 40, 100);
    } else {
        style.foreground = packed(palette[fg]);
        style.background = packed(palette[bg]);
    }
    return style;
}

namespace {

// Bold and dim are switched off together.
void appendAttributes(std::string& parts, const Style* from, const Style& to) {
    const auto add = [&parts](const char* part) {
        if (!parts.empty()) parts += ';';
        parts += part;
    };
    // Code 22 has to come first, as it clears both: going from bold to dim sends "22;2".
    if (from == nullptr || from->bold != to.bold || from->dim != to.dim) {
        add("22");
        if (to.bold) add("1");
        if (to.dim) add("2");
    }
    if (from == nullptr || from->reverse != to.reverse) add(to.reverse ? "7" : "27");
}

}  // namespace

// Without colours an unknown look is the plain one: every caller starts on a
// terminal whose attributes were reset.
void appendSgr(std::string& out, const Style* from, const Style& to, Colours colours) {
    static const Style plain;
    if (colours == Colours::None && from == nullptr) from = &plain;
    // Also keeps the sequence from being empty, which a terminal takes as a full reset: with
    // colours, Styles from styleOf can differ only in blink or a colour, and each of these adds a
    // part below.
    if (from != nullptr && *from == to) return;
    std::string parts;
    const auto add = [&parts] { if (!parts.empty()) parts += ';'; };
    if (from == nullptr || from->blink != to.blink) {
        add();
        parts += to.blink ? "5" : "25";
    }
    if (colours == Colours::None) {
        appendAttributes(parts, from, to);
        out += "\x1b[" + parts + 'm';
        return;
    }
    if (from == nullptr || from->foreground != to.foreground) {
        add();
        appendColour(parts, to.foreground, colours, "38;2;");
    }
    if (from == nullptr || from->background != to.background) {
        add();
        appendColour(parts, to.background, colours, "48;2;");
    }
    out += "\x1b[" + parts + 'm';
}

}  // namespace display
