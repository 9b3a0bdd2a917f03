/*
 * Maps single bytes and escape sequences to 16-bit keystrokes. Plain and Alt keys take their scan
 * code from a layout table searched by scanOf(). Keys without a character are Named sets of four,
 * picked by final byte or number and narrowed to one by withModifier(). A 0 stands for no
 * keystroke all the way through, so unknown sequences and undelivered combinations end alike.
 */
#include "platform/display/key_table.h"

#include <array>
#include <cstdlib>
#include <string>

namespace display {
namespace {

// The US layout's rows, unshifted and shifted, with the scan code of each
// row's first key.
struct KeyRow {
    std::uint8_t firstScan;
    std::string_view plain;
    std::string_view shifted;
};
// Position in the string is part of the data: the scan code is firstScan plus the index, so both
// strings of a row must stay aligned. The backquote is at index 11 of the third row, which gives
// 0x1E + 11 = 0x29.
constexpr KeyRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

// Both cases of a letter give the same code: 'a' and 'A' are 0x1E. A character in no row gives 0.
int scanOf(unsigned char c) {
    if (c == ' ') return 0x39;
    for (const KeyRow& row : kRows) {
        for (std::string_view keys : {row.plain, row.shifted}) {
            const std::size_t at = keys.find(static_cast<char>(c));
            if (at != std::string_view::npos) return row.firstScan + static_cast<int>(at);
        }
    }
    return 0;
}

Keystroke key(int scan, int character) { return static_cast<Keystroke>(scan << 8 | character); }

// A key without a character, alone and with Shift, Ctrl or Alt held.
struct Named {
    Keystroke plain, shift, ctrl, alt;
};
// In the entries down to kNone a 0 means the combination yields nothing: Alt in all of them, Ctrl
// with Up, Down, Insert and Delete.
constexpr Named kUp{0x4800, 0x4800, 0, 0};
constexpr Named kDown{0x5000, 0x5000, 0, 0};
constexpr Named kRight{0x4D00, 0x4D00, 0x7400, 0};
constexpr Named kLeft{0x4B00, 0x4B00, 0x7300, 0};
constexpr Named kHome{0x4700, 0x4700, 0x7700, 0};
constexpr Named kEnd{0x4F00, 0x4F00, 0x7500, 0};
constexpr Named kPageUp{0x4900, 0x4900, 0x8400, 0};
constexpr Named kPageDown{0x5100, 0x5100, 0x7600, 0};
constexpr Named kInsert{0x5200, 0x5200, 0, 0};
constexpr Named kDelete{0x5300, 0x5300, 0, 0};
constexpr Named kNone{0, 0, 0, 0};

Named functionKey(int n) {  // F1 to F12
    if (n == 11) return Named{0x8500, 0x8700, 0x8900, 0x8B00};
    if (n == 12) return Named{0x8600, 0x8800, 0x8A00, 0x8C00};
    // F1 to F10 are consecutive in each of the four ranges, so Shift-F3 is 0x54 + 2 = 0x56 in the
    // high byte. F11 and F12 lie outside them.
    const auto at = [n](int base) { return key(base + n - 1, 0); };
    return Named{at(0x3B), at(0x54), at(0x5E), at(0x68)};
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
Keystroke withModifier(const Named& k, int modifier) {
    // 5 leaves 4, which is Ctrl. 6 leaves 5, Shift and Ctrl together, and counts as Ctrl because
    // that is tested first. 0 and 1 mean nothing is held.
    const int held = modifier > 1 ? modifier - 1 : 0;
    if (held & 4) return k.ctrl;
    if (held & 2) return k.alt;
    if (held & 1) return k.shift;
    return k.plain;
}

// "n;m" into n (default 1) and m (default 1); false when malformed.
bool parameters(std::string_view params, int& n, int& m) {
    n = 1;
    m = 1;
    if (params.empty()) return true;
    const std::size_t semicolon = params.find(';');
    const std::string first(params.substr(0, semicolon));
    const std::string second(semicolon == std::string_view::npos ? "" : params.substr(semicolon + 1));
    // A second semicolon stays in `second` and fails here, so "1;2;3" is malformed. An empty half
    // keeps its default: ";5" gives n = 1 and m = 5.
    for (const std::string* s : {&first, &second}) {
        if (s->find_first_not_of("0123456789") != std::string::npos) return false;
    }
    if (!first.empty()) n = std::atoi(first.c_str());
    if (!second.empty()) m = std::atoi(second.c_str());
    return true;
}

// The keys whose sequence is told by its final byte alone.
Named byFinal(char final) {
    switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return functionKey(1);
    case 'Q': return functionKey(2);
    case 'R': return functionKey(3);
    case 'S': return functionKey(4);
    default: return kNone;
    }
}

// "CSI n ~": the vt220 numbers, with rxvt's 7 and 8 for Home and End.
Named byNumber(int n) {
    switch (n) {
    case 1: case 7: return kHome;
    case 2: return kInsert;
    case 3: return kDelete;
    case 4: case 8: return kEnd;
    case 5: return kPageUp;
    case 6: return kPageDown;
    // The numbers skip 16 and 22, hence three offsets: 15 is F5, 17 is F6, 21 is F10 and 23 is
    // F11.
    case 11: case 12: case 13: case 14: case 15: return functionKey(n - 10);
    case 17: case 18: case 19: case 20: case 21: return functionKey(n - 11);
    case 23: case 24: return functionKey(n - 12);
    default: return kNone;
    }
}

}  // namespace

Keystroke plainKey(unsigned char c) {
    // Tab, line feed, carriage return and backspace lie within 0x01 to 0x1A, so they must be
    // caught before the Ctrl-letter rule below.
    switch (c) {
    case '\r': case '\n': return 0x1C0D;
    case '\t': return 0x0F09;
    case 0x08: case 0x7F: return 0x0E08;
    case 0x1B: return kEscapeKey;
    case 0x00: return 0x0300;  // Ctrl-2
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    default: break;
    }
    // Ctrl-C arrives as 0x03: 'a' + 2 is 'c', whose scan code is 0x2E, so the keystroke is 0x2E03.
    if (c >= 0x01 && c <= 0x1A) return key(scanOf(static_cast<unsigned char>('a' + c - 1)), c);
    if (c >= 0x20 && c < 0x7F) return key(scanOf(c), c);
    return 0;
}

Keystroke altKey(unsigned char c) {
    // '1' to '9' give 0x78 to 0x80 in the high byte, and '0' follows them at 0x81.
    if (c >= '1' && c <= '9') return key(0x78 + c - '1', 0);
    switch (c) {
    case '0': return 0x8100;
    case '-': return 0x8200;
    case '=': return 0x8300;
    case '\r': return 0x1C00;
    case 0x08: case 0x7F: return 0x0E00;
    default: break;
    }
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter ? key(scanOf(c), 0) : 0;
}

Keystroke csiKey(std::string_view params, char final) {
    int n = 0;
    int m = 0;
    if (!parameters(params, n, m)) return 0;
    if (final == 'Z') return params.empty() ? 0x0F00 : 0;
    // "15;2" picks F5 and then its Shift form, 0x5800.
    if (final == '~') return withModifier(byNumber(n), m);
    // "CSI 1;5D": the key by its final byte, the first parameter always 1.
    return n == 1 ? withModifier(byFinal(final), m) : 0;
}

// Older xterms put the modifier alone after the O: "ESC O 5 P".
Keystroke ss3Key(std::string_view params, char final) {
    int n = 0;
    int m = 0;
    // The lone parameter is the modifier here and lands in n: "5" with 'P' gives Ctrl-F1, 0x5E00.
    if (!parameters(params, n, m) || params.find(';') != std::string_view::npos) return 0;
    return withModifier(byFinal(final), n);
}

Keystroke linuxFunctionKey(char final) {
    return final >= 'A' && final <= 'E' ? functionKey(final - 'A' + 1).plain : 0;
}

}  // namespace display
