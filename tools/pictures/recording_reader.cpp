/*
 * Parses a text recording into frames and finds the one a picture is wanted of. Each frame is a
 * time line, a cursor line, a palette line and then one line of hex for each row of the page, read
 * strictly in that order. A line that doesn't fit ends the reading with an exception, so no partly
 * read recording is returned. The selection then searches the rows as text.
 */
#include "recording_reader.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/display/transcript.h"

namespace pictures {
namespace {

class Lines {
public:
    explicit Lines(std::istream& in) : in_(in) {}

    // False at the end of the recording.
    bool next(std::string& line) {
        if (!std::getline(in_, line)) return false;
        ++number_;
        return true;
    }
    // For lines that must follow once a frame has begun: the end of the input is an error here,
    // while between frames it simply ends the recording.
    std::string needed(const char* what) {
        std::string line;
        if (!next(line)) fail(what);
        return line;
    }
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error("recording line " + std::to_string(number_ + 1) + ": expected " + what);
    }

private:
    std::istream& in_;
    int number_ = 0;
};

// Takes upper-case digits only; a lower-case a to f gives -1 like any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool readHexBytes(const std::string& text, std::uint8_t* out, std::size_t count) {
    // The exact length is checked first, so the indexing below stays inside the text and a stray
    // character at the end is refused. On a bad digit the bytes before it have already been
    // stored.
    if (text.size() != count * 2) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const int high = hexDigit(text[i * 2]);
        const int low = hexDigit(text[i * 2 + 1]);
        if (high < 0 || low < 0) return false;
        // The first digit is the high half: 1F gives 1 << 4 | 15, which is 31.
        out[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

void readCursor(Lines& lines, display::Picture& look) {
    unsigned column = 0, row = 0, start = 0, end = 0, blink = 0;
    char tail = 0;
    const std::string line = lines.needed("the cursor line");
    // Exactly five conversions are wanted; a sixth means text after the blink value. The numbers
    // must be below 256 because they are stored in single bytes.
    if (std::sscanf(line.c_str(), "cursor %u %u shape %u %u blink %u%c", &column, &row, &start, &end, &blink,
                    &tail) != 5 || column >= 256 || row >= 256 || start >= 256 || end >= 256 || blink > 1) {
        lines.fail("cursor C R shape S E blink B");
    }
    // The line gives column before row, the position takes row before column.
    look.cursor = pc::CursorPosition{static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)};
    look.cursorStart = static_cast<std::uint8_t>(start);
    look.cursorEnd = static_cast<std::uint8_t>(end);
    look.blink = blink == 1;
}

void readPalette(Lines& lines, display::Picture& look) {
    const std::string line = lines.needed("the palette line");
    constexpr std::size_t kEntry = 7;  // " RRGGBB"
    const std::string lead = "palette";
    // With 16 colours the line must be 7 + 16 * 7 = 119 characters long, which keeps every entry
    // read below within it.
    if (line.compare(0, lead.size(), lead) != 0 || line.size() != lead.size() + look.palette.size() * kEntry) {
        lines.fail("palette and 16 colours");
    }
    for (std::size_t c = 0; c < look.palette.size(); ++c) {
        // Entry 0 starts at 7 with its space and has its digits from 8 to 13; entry 1 starts at
        // 14.
        const std::size_t at = lead.size() + c * kEntry;
        std::uint8_t levels[3];
        if (line[at] != ' ' || !readHexBytes(line.substr(at + 1, 6), levels, 3)) lines.fail("RRGGBB");
        look.palette[c] = pc::Rgb{levels[0], levels[1], levels[2]};
    }
}

}  // namespace

display::Picture Frame::picture() const {
    // The cell pointer is set on a copy at each call and not kept in the frame, because the cells
    // live inside the frame and move with it when the vector grows.
    display::Picture shown = look;
    shown.cells = cells.data();
    return shown;
}

std::vector<Frame> readRecording(std::istream& in) {
    std::vector<Frame> frames;
    Lines lines(in);
    std::string line;
    while (lines.next(line)) {
        // The reference holds for this pass only, as the next frame added may move the earlier
        // ones.
        Frame& frame = frames.emplace_back();
        long long at = 0;
        char tail = 0;
        if (std::sscanf(line.c_str(), "frame %lld%c", &at, &tail) != 1 || at < 0) lines.fail("frame T");
        frame.at = at;
        readCursor(lines, frame.look);
        readPalette(lines, frame.look);
        constexpr std::size_t kRowBytes = pc::kColumns * 2;
        for (int r = 0; r < pc::kRows; ++r) {
            if (!readHexBytes(lines.needed("a row of cells"), frame.cells.data() + r * kRowBytes, kRowBytes)) {
                lines.fail("a row of 160 hex bytes");
            }
        }
    }
    // Callers take the first or last frame without asking, so an empty recording is refused here.
    if (frames.empty()) throw std::runtime_error("the recording holds no frame");
    return frames;
}

std::size_t selectFrame(const std::vector<Frame>& frames, std::string_view which) {
    // Needs at least one frame, or the subtraction would wrap around.
    if (which == "last") return frames.size() - 1;
    const std::string_view lead = "showing:";
    if (which.substr(0, lead.size()) != lead) throw std::runtime_error("a frame is 'last' or 'showing:TEXT'");
    const std::string_view text = which.substr(lead.size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (int r = 0; r < pc::kRows; ++r) {
            const std::string row = display::rowText(frames[f].cells.data() + r * pc::kColumns * 2, pc::kColumns);
            if (row.find(text) != std::string::npos) return f;
        }
    }
    throw std::runtime_error("no frame shows \"" + std::string(text) + "\"");
}

}  // namespace pictures
