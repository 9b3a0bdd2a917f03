/*
 * Writes a session as JSON lines: the header with the terminal's size and type, then the frames'
 * output in order, then the exit's. Each event is its time, the letter o and the bytes as a JSON
 * string.
 */
#include "asciicast.h"

#include <cstdio>

namespace pictures {
namespace {

void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        // Compared unsigned, or bytes of 0x80 and up could count as negative and be escaped as
        // control characters; they pass through unchanged as parts of UTF-8.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Seconds to the microsecond, exactly, from the clock's nanoseconds.
void appendEvent(std::string& out, const Output& output) {
    char time[48];
    // 1'234'567'890 ns becomes 1.234567: whole seconds, then the remainder cut, not rounded, to
    // six digits.
    std::snprintf(time, sizeof time, "[%lld.%06lld, \"o\", ", static_cast<long long>(output.at / 1'000'000'000),
                  static_cast<long long>(output.at % 1'000'000'000 / 1000));
    out += time;
    appendJsonString(out, output.bytes);
    out += "]\n";
}

}  // namespace

std::string asciicast(const Session& session, display::TerminalSize size, const std::string& term) {
    std::string out = "{\"version\": 2, \"width\": " + std::to_string(size.columns) +
                      ", \"height\": " + std::to_string(size.rows) + ", \"env\": {\"TERM\": ";
    appendJsonString(out, term);
    out += "}}\n";
    for (const Output& output : session.frames) {
        // Frames that sent nothing leave no event, but the exit part is written even when empty.
        if (!output.bytes.empty()) appendEvent(out, output);
    }
    appendEvent(out, session.exit);
    return out;
}

}  // namespace pictures
