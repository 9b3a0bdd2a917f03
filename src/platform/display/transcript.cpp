/*
 * Turns a page of character and attribute byte pairs into text and writes text to a descriptor.
 * Both transcripts find their rows with usedRows() and cut them with usedCells(), the coloured one
 * adding SGR sequences from style.cpp. dump() trims nothing, so its layout stays the same whatever
 * the page holds.
 */
#include "platform/display/transcript.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/display/cp437.h"
#include "platform/display/sequences.h"
#include "platform/display/style.h"
#include "platform/display/writer.h"
#include "platform/pc/hardware.h"
#include "platform/pc/machine.h"

namespace display {

bool isBlankCell(std::uint8_t ch) { return ch == 0x20 || ch == 0x00 || ch == 0xFF; }

std::string rowText(const std::uint8_t* row, int cells) {
    std::string text;
    for (int c = 0; c < cells; ++c) appendUtf8(text, cp437ToUnicode(row[c * 2]));
    return text;
}

namespace {

// Cells of a row up to and including its last non-blank one.
int usedCells(const std::uint8_t* row) {
    // Keeps the last hit, so blanks inside the text count: characters in cells 0 and 4 alone give
    // 5, a blank row 0. Attributes aren't looked at, so coloured spaces at the end are cut too.
    int used = 0;
    for (int c = 0; c < pc::kColumns; ++c) {
        if (!isBlankCell(row[c * 2])) used = c + 1;
    }
    return used;
}

// Each cell takes two bytes, so with 80 columns row 2 starts at byte 320.
const std::uint8_t* rowAt(const std::uint8_t* page, int r) { return page + r * pc::kColumns * 2; }

// The first and last rows that hold a non-blank cell; -1 for an empty page.
std::pair<int, int> usedRows(const std::uint8_t* page) {
    int first = -1;
    int last = -1;
    for (int r = 0; r < pc::kRows; ++r) {
        if (usedCells(rowAt(page, r)) == 0) continue;
        if (first < 0) first = r;
        last = r;
    }
    return {first, last};
}

std::string colouredRow(const std::uint8_t* row, const Picture& picture, const Capabilities& caps) {
    std::string text;
    Style style;
    GlyphWriter glyphs(caps.charset);
    for (int c = 0; c < usedCells(row); ++c) {
        const Style next = styleOf(row[c * 2 + 1], picture.blink, caps.colours, picture.palette);
        // The first cell has no known look before it and sends its look in full; later cells send
        // only what changed.
        appendSgr(text, c == 0 ? nullptr : &style, next, caps.colours);
        style = next;
        glyphs.append(text, row[c * 2]);
    }
    glyphs.end(text);
    // The last cell's style is what the terminal is left with. Without colours a plain one needs
    // no reset.
    if (caps.colours != Colours::None || !(style == Style{})) text += kAttributesReset;
    return text;
}

}  // namespace

std::string transcript(const std::uint8_t* page) {
    const auto [first, last] = usedRows(page);
    std::string text;
    // The test of first matters for an empty page: with both ends at -1 the loop would otherwise
    // run once, on a row before the page.
    for (int r = first; first >= 0 && r <= last; ++r) {
        const std::uint8_t* row = rowAt(page, r);
        text += rowText(row, usedCells(row));
        text += '\n';
    }
    return text;
}

std::string colouredTranscript(const Picture& picture, const Capabilities& caps) {
    const auto [first, last] = usedRows(picture.cells);
    std::string text;
    for (int r = first; first >= 0 && r <= last; ++r) {
        const std::uint8_t* row = rowAt(picture.cells, r);
        // An empty row between used ones becomes a bare line feed, which keeps the vertical
        // spacing.
        if (usedCells(row) > 0) text += colouredRow(row, picture, caps);
        text += '\n';
    }
    return text;
}

std::string dump(pc::Machine& machine) {
    const pc::Video& video = machine.video();
    const std::uint8_t* page = video.page(video.shownPage());
    std::string text;
    for (int r = 0; r < pc::kRows; ++r) text += rowText(rowAt(page, r), pc::kColumns) + '\n';
    char hex[8];
    for (int r = 0; r < pc::kRows; ++r) {
        for (int c = 0; c < pc::kColumns; ++c) {
            // Two digits for each attribute with nothing in between, so 80 cells make 160 digits.
            std::snprintf(hex, sizeof hex, "%02X", rowAt(page, r)[c * 2 + 1]);
            text += hex;
        }
        text += '\n';
    }
    const pc::CursorPosition cursor = video.cursor(video.shownPage());
    char line[128];
    // Column comes before row, both counted from 1: the top left corner is "cursor 1 1".
    std::snprintf(line, sizeof line, "cursor %d %d shape %d %d page %d\n", cursor.column + 1, cursor.row + 1,
                  video.cursorStart(), video.cursorEnd(), video.shownPage());
    text += line;
    std::snprintf(line, sizeof line, "elapsed %u %lld\n", machine.timing().elapsedTicks(),
                  static_cast<long long>(machine.timing().elapsedFrames()));
    text += line;
    return text;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    // Empty text succeeds without a call to write(). A short write goes on with the rest, and a
    // result of 0 counts as failure, so the loop can't spin without progress.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace display
