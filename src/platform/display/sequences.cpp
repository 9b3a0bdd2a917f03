#include "platform/display/sequences.h"

namespace display {

// The Linux console has its own forms for the cursor size and the palette,
// and would print the xterm ones as text.
const char* cursorShapeSequence(CursorShape shape, const Capabilities& caps) {
    if (caps.linuxConsole) return shape == CursorShape::Block ? "\x1b[?6c" : "\x1b[?2c";
    return shape == CursorShape::Block ? "\x1b[1 q" : "\x1b[3 q";
}

const char* cursorShapeReset(const Capabilities& caps) { return caps.linuxConsole ? "\x1b[?0c" : "\x1b[0 q"; }

std::string titleSequence(std::string_view title) {
    std::string bytes = "\x1b]2;";
    for (const char c : title) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) bytes += c;
    }
    return bytes + "\x1b\\";
}

const char* paletteReset(const Capabilities& caps) { return caps.linuxConsole ? "\x1b]R" : "\x1b]104\x1b\\"; }

}  // namespace display
