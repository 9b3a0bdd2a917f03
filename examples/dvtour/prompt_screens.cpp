// The two prompts: a yes/no question that only Y, N and Enter answer, and a
// pause prompt that any key ends and that erases itself.

#include <cstdint>

#include "console/extras/key_codes.h"
#include "console/extras/text.h"
#include "console/screen.h"
#include "layout.h"
#include "screens.h"

namespace tour {
namespace {

constexpr std::uint8_t kQuestionRow = 8;
constexpr std::uint8_t kAnswerRow = 10;
constexpr std::uint8_t kPromptRow = 9;
constexpr std::uint8_t kPromptColumn = 10;
constexpr std::uint16_t kYesText = 5;  // yesNoText's value for "Yes"

// A defaultAnswer of 1 means Enter says yes, any other value no. The question's text, the hint for
// Enter and the call to askYesNo all depend on it and must agree.
void ask(std::uint16_t defaultAnswer) {
    sayAt(kQuestionRow, defaultAnswer == 1 ? "Do you like text screens? @1F@[Y/n]" : "Shall we move on? @1F@[y/N]");
    // The previous answer goes before the new question waits, so it can't be read as the reply to
    // this one.
    clearRow(kAnswerRow);
    showKeys({{"Y", "yes"}, {"N", "no"}, {"Enter", defaultAnswer == 1 ? "yes" : "no"}});
    const std::uint16_t answer = TextScreen::askYesNo(defaultAnswer);
    g_screen.gotoXY(3, kAnswerRow);
    g_screen.printMarkup("The answer: @1E@%s", yesNoText(answer == 1 ? kYesText : 0));
}

void prompt(const char* text) {
    clearRow(kPromptRow);
    g_screen.gotoXY(kPromptColumn, kPromptRow);
    // A null text selects the built-in prompt.
    const std::uint16_t key = g_screen.pressToContinue(text);
    // Blank the row first: a message with a shorter key code would leave the end of the longer one
    // behind.
    clearRow(kAnswerRow + 2);
    g_screen.gotoXY(3, kAnswerRow + 2);
    g_screen.printMarkup("The prompt took key code @1E@%u@17@ and erased itself.", key);
}

}  // namespace

void yesNoScreen() {
    // No hints yet, since the loop below draws them on each pass.
    openScreen("yes or no", {});
    sayAt(5, "A question waits for Y, N or Enter; every other key is read and dropped.");
    for (;;) {
        // Drawn again on every pass because ask puts its own Y, N and Enter hints on the same row.
        showKeys({{"Q", "ask, Enter is yes"}, {"W", "ask, Enter is no"}, {"Esc", "back to the menu"}});
        const std::uint16_t key = TextScreen::readKey();
        if (key == keys::kEscape) return;
        if (key == 'q' || key == 'Q') ask(1);
        if (key == 'w' || key == 'W') ask(0);
    }
}

void pressEnterScreen() {
    openScreen("press-Enter prompt",
               {{"P", "the built-in prompt"}, {"T", "a prompt of our own"}, {"Esc", "back to the menu"}});
    sayAt(5, "The prompt waits for any key, takes it, and blanks itself again.");
    for (;;) {
        const std::uint16_t key = TextScreen::readKey();
        // Escape leaves only from here. While a prompt is waiting, the prompt takes it like any
        // other key and the loop goes on.
        if (key == keys::kEscape) return;
        if (key == 'p' || key == 'P') prompt(nullptr);
        if (key == 't' || key == 'T') prompt("@1E@Any key@17@ will do, even @1F@Esc@17@...");
    }
}

}  // namespace tour
