#include "packer/report.h"

#include "packer/interruption.h"

namespace {

constexpr std::uint8_t kStatusColumn = 15;
constexpr std::uint8_t kStatusRow = 10;
constexpr std::int16_t kStatusPauseTicks = 2;

// A bracket and 49 blanks, then the closing bracket: columns 15 to 65.
// The colour of an error line's message.
constexpr std::uint8_t kMessageAttr = 0x0F;

constexpr const char* kStatusField = "@17@[                                                 @18@]";

}  // namespace

void showStatus(const char* message) {
    g_screen.gotoXY(kStatusColumn, kStatusRow);
    g_screen.printMarkup("%s", kStatusField);
    g_screen.gotoXY(kStatusColumn + 1, kStatusRow);
    g_screen.printMarkup("@1F@%s@19@...", message);
    // A run told to stop finishes its steps without keeping anyone waiting.
    if (!stopRequested()) TextScreen::delayTicks(kStatusPauseTicks);
}

void showError(TextScreen& screen, const char* message, std::int16_t number) {
    if (message[0] != '\0') {
        screen.printMarkup("\n@0C@\xFE @04@ERROR@09@ @08@#@07@%04d@09@: @0F@%s@09@...\n", number, message);
    } else {
        screen.printMarkup("\n@04@ERROR @08@#@07@%04d\n", number);
    }
}

void showError(TextScreen& screen, const char* message, const std::string& plain, std::int16_t number) {
    screen.printMarkup("\n@0C@\xFE @04@ERROR@09@ @08@#@07@%04d@09@: @0F@%s", number, message);
    const std::uint8_t kept = screen.attr;
    screen.attr = kMessageAttr;
    screen.putString(plain.c_str());
    screen.attr = kept;
    screen.printMarkup("@09@...\n");
}
