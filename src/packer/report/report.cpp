#include "packer/report/report.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "packer/base/interruption.h"

namespace {

constexpr std::uint8_t kStatusColumn = 15;
constexpr std::uint8_t kStatusRow = 10;
constexpr std::int16_t kStatusPauseTicks = 2;

// The colour of an error line's message.
constexpr std::uint8_t kMessageAttr = 0x0F;

// A bracket and 49 blanks, then the closing bracket: columns 15 to 65.
constexpr const char* kStatusField = "@17@[                                                 @18@]";
constexpr std::size_t kFieldBytes = 51 * 2;
// The run shows a handful of texts over and over; a text beyond these is printed each time.
constexpr std::size_t kRememberedTexts = 16;

std::size_t fieldOffset() { return (kStatusRow - 1u) * g_screen.rowBytes + (kStatusColumn - 1u) * 2u; }

// The field as a message leaves it, whatever was there before: the cells and
// where the cursor ends.
struct RenderedStatus {
    std::string message;
    std::array<std::uint8_t, kFieldBytes> cells{};
    std::uint8_t column = 0;
};

std::vector<RenderedStatus>& renderedTexts() {
    static std::vector<RenderedStatus> rendered;
    return rendered;
}

void printStatus(const char* message) {
    g_screen.gotoXY(kStatusColumn, kStatusRow);
    g_screen.printMarkup("%s", kStatusField);
    g_screen.gotoXY(kStatusColumn + 1, kStatusRow);
    g_screen.printMarkup("@1F@%s@19@...", message);
}

// Printed once, then copied: the markup is parsed once per text, not once per record.
void drawStatus(const char* message) {
    std::vector<RenderedStatus>& rendered = renderedTexts();
    // Measured once: texts of another length are passed over unread.
    const std::string_view text(message);
    for (const RenderedStatus& known : rendered) {
        if (known.message != text) continue;
        std::memcpy(g_screen.video + fieldOffset(), known.cells.data(), kFieldBytes);
        g_screen.savedAttr = g_screen.attr;  // as the printer's own save would leave it
        g_screen.gotoXY(known.column, kStatusRow);
        return;
    }
    printStatus(message);
    // A text that ran past the field, or off its row, wrote cells the copy would miss.
    const bool inField = g_screen.whereY() == kStatusRow && g_screen.whereX() <= kStatusColumn + kFieldBytes / 2;
    if (rendered.size() == kRememberedTexts || !inField) return;
    RenderedStatus& added = rendered.emplace_back();
    added.message = message;
    std::memcpy(added.cells.data(), g_screen.video + fieldOffset(), kFieldBytes);
    added.column = static_cast<std::uint8_t>(g_screen.whereX());
}

int& shownErrorLines() {
    static int count = 0;
    return count;
}

}  // namespace

void showStatus(const char* message) {
    drawStatus(message);
    // A run told to stop finishes its steps without keeping anyone waiting.
    if (!stopRequested()) TextScreen::delayTicks(kStatusPauseTicks);
}

void showError(TextScreen& screen, const char* message, std::int16_t number) {
    ++shownErrorLines();
    if (message[0] != '\0') {
        screen.printMarkup("\n@0C@\xFE @04@ERROR@09@ @08@#@07@%04d@09@: @0F@%s@09@...\n", number, message);
    } else {
        screen.printMarkup("\n@04@ERROR @08@#@07@%04d\n", number);
    }
}

void showError(TextScreen& screen, const char* message, const std::string& plain, std::int16_t number) {
    ++shownErrorLines();
    screen.printMarkup("\n@0C@\xFE @04@ERROR@09@ @08@#@07@%04d@09@: @0F@%s", number, message);
    const std::uint8_t kept = screen.attr;
    screen.attr = kMessageAttr;
    screen.putString(plain.c_str());
    screen.attr = kept;
    screen.printMarkup("@09@...\n");
}

int errorLinesShown() { return shownErrorLines(); }

int showFailure(Failure failure) {
    const FailureRow& row = failureRow(failure);
    showError(g_screen, row.message, row.number);
    return row.exitCode;
}
