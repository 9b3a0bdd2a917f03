#pragma once
// Brings a terminal from what it shows to the emulated page: compares the page
// with a shadow copy of the terminal's cells and sends only what differs, with
// as few cursor moves and colour changes as will do, in one write.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display/capabilities.h"
#include "platform/display/style.h"
#include "platform/pc/hardware.h"
#include "platform/pc/video.h"

namespace pc {
class Machine;
}

namespace display {

class Sink {
public:
    virtual ~Sink() = default;
    // Sends all of `bytes`; false when the terminal can take no more.
    virtual bool write(std::string_view bytes) = 0;
};

// What the display shows of the machine.
struct Picture {
    const std::uint8_t* cells = nullptr;  // 25 rows of 80 (character, attribute) pairs
    pc::CursorPosition cursor;
    std::uint8_t cursorStart = 6;
    std::uint8_t cursorEnd = 7;
    bool blink = true;
    TextPalette palette = defaultTextPalette();
};

Picture pictureOf(pc::Machine& machine);

struct TerminalSize {
    int rows = pc::kRows;
    int columns = pc::kColumns;
};

enum class CursorShape { Hidden, Underline, Block };

// A start line below the end line hides the cursor; one in the cell's lower
// half makes an underline, one in the upper half a block.
CursorShape cursorShape(std::uint8_t start, std::uint8_t end);

class Writer {
public:
    explicit Writer(Capabilities caps) : caps_(caps) {}

    // Sends what differs from the shadow in one write (none when nothing
    // does); false when the sink failed.
    bool flush(const Picture& picture, TerminalSize size, Sink& sink);

    // The terminal's contents are unknown (a resize): the next flush clears
    // and sends everything.
    void invalidate() { known_ = false; }

    // Some palette entry of the terminal was changed.
    bool paletteTouched() const { return paletteTouched_; }

private:
    struct Cell {
        std::uint8_t character = 0;
        Style style;
        bool operator==(const Cell&) const = default;
    };

    void appendPalette(std::string& out, const TextPalette& palette);
    void appendCells(std::string& out, const Picture& picture, TerminalSize size);
    void appendCursor(std::string& out, const Picture& picture, TerminalSize size);
    void moveTo(std::string& out, int row, int column);

    Capabilities caps_;
    std::array<Cell, pc::kRows * pc::kColumns> shadow_{};
    bool known_ = false;
    // The terminal's cursor position, colours and cursor look; -1 or false
    // where unknown.
    int row_ = -1;
    int column_ = -1;
    Style style_;
    bool styleKnown_ = false;
    bool cursorKnown_ = false;
    bool cursorVisible_ = false;
    CursorShape shapeSent_ = CursorShape::Hidden;
    TextPalette terminalPalette_ = defaultTextPalette();
    bool paletteTouched_ = false;
};

}  // namespace display
