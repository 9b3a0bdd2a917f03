/*
 * Rebuilds what the terminal was sent, by running the recorded frames through a single display
 * writer. A list of modes drives both ends: their switching-on bytes go before the first frame's,
 * and their undoing bytes make up the start of the exit part, in reverse order. The transcript and
 * standard error follow. At least one frame is needed, since the exit takes its time and page from
 * the last.
 */
#include "session.h"

#include "platform/display/sequences.h"
#include "platform/display/transcript.h"

namespace pictures {
namespace {

class StringSink final : public display::Sink {
public:
    bool write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    std::string text;
};

// The modes as the terminal display switches them on, each with its inverse.
struct Mode {
    std::string on;
    std::string off;
};

// The order matters, as the exit walks this list backwards: the character set and attributes are
// put back first and the alternate screen is left last.
std::vector<Mode> modesOf(const display::Capabilities& caps) {
    std::vector<Mode> modes;
    // Without an alternate screen nothing is sent at the start, and the exit clears the screen
    // instead.
    modes.push_back(caps.alternateScreen ? Mode{display::kAlternateScreenOn, display::kAlternateScreenOff}
                                         : Mode{"", display::kHomeAndClear});
    modes.push_back({display::kAutowrapOff, display::kAutowrapOn});
    std::string cursorBack;
    if (caps.cursorVisibility) cursorBack += display::kCursorShow;
    if (caps.cursorShapes) cursorBack += display::cursorShapeReset(caps);
    modes.push_back({"", cursorBack});
    modes.push_back({"", display::kAttributesReset});
    if (caps.charset == display::Charset::Dec) modes.push_back({"", display::kTextCharset});
    return modes;
}

// After exit the terminal is back in its usual mode, where each line feed
// the program writes reaches the screen as a carriage return and line feed.
std::string cooked(const std::string& text) {
    // The text a, line feed, b becomes a, carriage return, line feed, b; without the return b
    // would start one column in.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

Session terminalSession(const std::vector<Frame>& frames, const display::Capabilities& caps,
                        display::TerminalSize size, const std::string& standardError) {
    std::vector<Mode> modes = modesOf(caps);
    Session session;
    // One writer for the whole run, because it must remember what the last frame left on the
    // screen to send just the changes.
    display::Writer writer(caps);
    bool paletteRemembered = false;
    for (const Frame& frame : frames) {
        StringSink sink;
        if (session.frames.empty()) {
            for (const Mode& mode : modes) sink.text += mode.on;
        }
        writer.flush(frame.picture(), size, sink);
        // Noted once, after the flush that first touched the palette. Being last in the list, its
        // reset is the first thing sent at exit.
        if (writer.paletteTouched() && !paletteRemembered) {
            modes.push_back({"", display::paletteReset(caps)});
            paletteRemembered = true;
        }
        session.frames.push_back(Output{frame.at, std::move(sink.text)});
    }
    session.exit.at = frames.back().at;
    for (auto mode = modes.rbegin(); mode != modes.rend(); ++mode) session.exit.bytes += mode->off;
    // Added after the modes are undone, so that the rows land on the screen the terminal returns
    // to.
    session.exit.bytes += cooked(display::colouredTranscript(frames.back().picture(), caps) + standardError);
    return session;
}

}  // namespace pictures
