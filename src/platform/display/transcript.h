#pragma once
// The shown page as text: the transcript of a run without a terminal, and the
// exact dump that end-to-end tests compare.

#include <cstdint>
#include <string>

#include "platform/display/capabilities.h"

namespace pc {
class Machine;
}

namespace display {

struct Picture;

// A character that shows nothing whatever its attribute.
bool isBlankCell(std::uint8_t ch);

// UTF-8 text of one row's cells 0 to `cells` - 1.
std::string rowText(const std::uint8_t* row, int cells);

// The rows from the first to the last that holds a non-blank cell, each cut
// after its last non-blank cell and ended with a line feed.
std::string transcript(const std::uint8_t* page);

// The same rows with their colours, each ended by an attribute reset.
std::string colouredTranscript(const Picture& picture, const Capabilities& caps);

// 25 rows of 80 characters, 25 rows of attributes in hex, the cursor line and
// the elapsed time.
std::string dump(pc::Machine& machine);

// Writes all of `text` to the descriptor; false on an error.
bool writeAll(int fd, const std::string& text);

}  // namespace display
