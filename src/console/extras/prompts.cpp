// The pause prompt: show a text, wait for any key, erase the text again.

#include "console/screen.h"

namespace {

constexpr const char* kPausePrompt = "@05@Press @02@[@0A@ENTER@02@]@05@ to continue@09@...";
// The built-in prompt shows 28 characters; one cell more is blanked.
constexpr std::uint16_t kPausePromptBlankBytes = 58;

}  // namespace

// The blanking runs through the cells in page order, so a prompt that wrapped
// onto the next row is erased on both. From a cursor past the end of the page
// the print scrolls first and begins on the last row: it is blanked there,
// never from an offset that lies beyond the page.
std::uint16_t TextScreen::pressToContinue(const char* text) {
    const char* prompt = text != nullptr ? text : kPausePrompt;
    const bool scrollsFirst = cursor >= pageBytes && prompt[0] != 0;
    const auto x = static_cast<std::uint8_t>(scrollsFirst ? 1 : whereX());
    const auto y = static_cast<std::uint8_t>(scrollsFirst ? rows : whereY());
    printMarkup("%s", prompt);
    const std::uint16_t key = readKey();
    gotoXY(x, y);
    const auto bytes =
        text != nullptr ? static_cast<std::uint16_t>(markupLength(text) * 2) : kPausePromptBlankBytes;
    fillCells(video + cursor, ' ', bytes);
    gotoXY(x, y);
    return key;
}
