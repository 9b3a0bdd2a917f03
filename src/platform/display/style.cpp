#include "platform/display/style.h"

namespace display {
namespace {

std::uint32_t packed(const pc::Rgb& c) {
    return static_cast<std::uint32_t>(eightBit(c.red) << 16 | eightBit(c.green) << 8 | eightBit(c.blue));
}

std::uint32_t ansiCode(int c, int dark, int bright) {
    return static_cast<std::uint32_t>(c < 8 ? dark + ansiColour(c) : bright + ansiColour(c - 8));
}

void appendNumber(std::string& out, std::uint32_t n) { out += std::to_string(n); }

void appendColour(std::string& out, std::uint32_t value, Colours colours, const char* trueColourLead) {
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

int ansiColour(int c) { return (c & 0b1010) | (c & 1) << 2 | (c & 4) >> 2; }

int eightBit(int level) { return (level * 255 + 31) / 63; }

Style styleOf(std::uint8_t attribute, bool blink, Colours colours, const TextPalette& palette) {
    if (colours == Colours::None) return Style{};
    const int fg = attribute & 0x0F;
    const int bg = blink ? (attribute >> 4 & 0x07) : attribute >> 4;
    Style style;
    style.blink = blink && (attribute & 0x80) != 0;
    if (colours == Colours::Ansi16) {
        style.foreground = ansiCode(fg, 30, 90);
        style.background = ansiCode(bg, 40, 100);
    } else {
        style.foreground = packed(palette[fg]);
        style.background = packed(palette[bg]);
    }
    return style;
}

void appendSgr(std::string& out, const Style* from, const Style& to, Colours colours) {
    if (colours == Colours::None || (from != nullptr && *from == to)) return;
    std::string parts;
    const auto add = [&parts] { if (!parts.empty()) parts += ';'; };
    if (from == nullptr || from->blink != to.blink) {
        add();
        parts += to.blink ? "5" : "25";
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
