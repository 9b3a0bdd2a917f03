// The markup printer and the plain writers. Every print gives back the
// attribute it started with, so codes never leak into the next one.

#include <cstdarg>
#include <cstdio>

#include "console/markup.h"

namespace {

constexpr std::uint8_t kNewline = 0x0A;
constexpr std::uint8_t kBackspace = 0x08;

}  // namespace

void TextScreen::printMarkup(const char* format, ...) {
    auto* buffer = reinterpret_cast<char*>(formatBuffer.get());
    std::va_list args;
    va_start(args, format);
    // A longer text is cut to the 999 characters the buffer holds.
    if (std::vsnprintf(buffer, kFormatBufferBytes, format, args) < 0) buffer[0] = 0;
    va_end(args);
    render(formatBuffer.get(), true);
}

void TextScreen::putString(const char* text) { render(reinterpret_cast<const std::uint8_t*>(text), false); }

// Never scrolls: a newline on the last row leaves the cursor past the end,
// where a visible character writes nothing.
void TextScreen::putChar(std::uint8_t ch) {
    switch (ch) {
    case kNewline:
        gotoXY(1, static_cast<std::uint8_t>(whereY() + 1));
        break;
    case kBackspace:
        stepBack();
        break;
    default:
        putCell(ch);
        syncCursor();
        break;
    }
}

void TextScreen::render(const std::uint8_t* text, bool codesOn) {
    saveAttr();
    for (std::size_t i = 0; text[i] != 0;) {
        // A cursor left past the end, by this print or an earlier one, scrolls
        // before the next element, so a full last row loses nothing.
        if (cursor >= pageBytes) {
            scrollWithBlankRow();
            gotoXY(1, rows);
        }
        if (codesOn) {
            if (const auto code = markup::attributeCodeAt(text + i)) {
                setColours(code->background, code->foreground);
                i += markup::kAttributeCodeBytes;
                continue;
            }
            if (const auto colour = markup::colourCodeAt(text + i)) {
                setColours(0, *colour);
                i += markup::kColourCodeBytes;
                continue;
            }
        }
        switch (text[i]) {
        case kNewline:
            newLine();
            break;
        case kBackspace:
            stepBack();
            break;
        default:
            putCell(text[i]);
            break;
        }
        ++i;
    }
    restoreAttr();
    syncCursor();
}

void TextScreen::scrollWithBlankRow() {
    const std::uint8_t kept = attr;
    attr = markup::kBlankRowAttr;
    scrollUp(1);
    attr = kept;
}

void TextScreen::newLine() {
    auto row = static_cast<std::uint8_t>(whereY() + 1);
    if (row > rows) {
        scrollWithBlankRow();
        row = rows;
    }
    gotoXY(1, row);
}

// At column 1 the cursor stays where it is rather than leave its row.
void TextScreen::stepBack() {
    const std::uint16_t column = whereX();
    gotoXY(static_cast<std::uint8_t>(column > 1 ? column - 1 : 1), static_cast<std::uint8_t>(whereY()));
}
