// pictures: draws SVG pictures and an asciicast from a recording of the
// frames a program presented (DVPACK_DISPLAY=record on the virtual clock).
// The terminal's settings (TERM, LANG, NO_COLOR, COLORTERM, ...) come from
// the environment, as the terminal display takes them.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "animation.h"
#include "asciicast.h"
#include "grid.h"
#include "recording_reader.h"
#include "replay.h"
#include "session.h"
#include "svg.h"

namespace {

using namespace pictures;

// Printed for an unknown command or a wrong number of arguments; the words after each command name
// must match the counts in the command table.
constexpr const char* kUsage =
    "usage: pictures page RECORDING FRAME OUT.svg\n"
    "       pictures terminal RECORDING FRAME COLUMNSxROWS OUT.svg\n"
    "       pictures animation RECORDING STDERR OUT.svg\n"
    "       pictures cast RECORDING STDERR OUT.cast\n"
    "FRAME: last, or showing:TEXT for the first frame showing TEXT\n";

// The whole run's scenes stand this long at the end before it starts again.
constexpr pc::Nanos kHold = 4'000'000'000;

// Read in binary so that the bytes arrive as they are in the file, line ends included.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("can't read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the check, so that a failure to write out the last buffered bytes is noticed
    // too.
    out.close();
    if (!out) throw std::runtime_error("can't write " + path);
}

std::vector<Frame> recording(const std::string& path) {
    std::istringstream in(readFile(path));
    return readRecording(in);
}

// Takes the same path from environment to capabilities for each command that replays a terminal,
// so running with another TERM can change the picture.
display::Capabilities terminalCapabilities() {
    const display::Environment env = display::currentEnvironment();
    return display::capabilitiesOf(env, display::termInfoOf(env.term));
}

display::TerminalSize sizeOf(const std::string& text) {
    int columns = 0, rows = 0;
    char tail = 0;
    // The extra %c catches trailing text: 60x20 converts two values and passes, 60x20a converts
    // three and is refused. Both sides must lie within 1 to 1000.
    if (std::sscanf(text.c_str(), "%dx%d%c", &columns, &rows, &tail) != 2 || columns < 1 || rows < 1 ||
        columns > 1000 || rows > 1000) {
        throw std::runtime_error("a size is COLUMNSxROWS, e.g. 60x20: " + text);
    }
    // Columns come first in the text but rows first in the struct.
    return display::TerminalSize{rows, columns};
}

// What the terminal shows after the session's parts up to and including `last`.
Grid terminalAfter(const Session& session, std::size_t last, display::TerminalSize size) {
    ReplayTerminal terminal(size.rows, size.columns);
    // Replays from the first part on, since each later one holds just the changes. The index must
    // be that of a part of the session.
    for (std::size_t f = 0; f <= last; ++f) terminal.write(session.frames[f].bytes);
    return terminal.grid();
}

void drawPage(const std::vector<std::string>& args) {
    const std::vector<Frame> frames = recording(args[0]);
    // The arguments are the recording, the frame and the output file. The frames stay in a
    // variable because the page's picture points into them while the grid is made.
    writeFile(args[2], stillPicture(gridOfPage(frames[selectFrame(frames, args[1])])));
}

void drawTerminal(const std::vector<std::string>& args) {
    const std::vector<Frame> frames = recording(args[0]);
    const display::TerminalSize size = sizeOf(args[2]);
    // No standard error is needed, as the exit part that would hold it isn't played here. Session
    // parts and frames share their indexes, so the selected frame's index fits both.
    const Session session = terminalSession(frames, terminalCapabilities(), size, "");
    writeFile(args[3], stillPicture(terminalAfter(session, selectFrame(frames, args[1]), size)));
}

// Every frame's page, then the terminal after exit with the page's rows and
// standard error on it.
void drawAnimation(const std::vector<std::string>& args) {
    const std::vector<Frame> frames = recording(args[0]);
    // The default size, used for both the writer and the replay, so that they agree on where each
    // cell lies.
    const display::TerminalSize size;
    const Session session = terminalSession(frames, terminalCapabilities(), size, readFile(args[1]));
    std::vector<Scene> scenes;
    for (const Frame& frame : frames) scenes.push_back(Scene{frame.at, gridOfPage(frame)});
    ReplayTerminal terminal(size.rows, size.columns);
    for (const Output& output : session.frames) terminal.write(output.bytes);
    terminal.write(session.exit.bytes);
    // The closing scene comes from the replayed terminal rather than from a page, after all frames
    // and the exit have been played in order. Its grid must have as many cells as the pages',
    // since the animation compares the two cell by cell.
    scenes.push_back(Scene{session.exit.at, terminal.grid()});
    writeFile(args[2], animatedPicture(scenes, kHold));
}

void drawCast(const std::vector<std::string>& args) {
    const display::Capabilities caps = terminalCapabilities();
    // Refused before the recording is read, because the events are JSON text and CP437 bytes would
    // break it.
    if (caps.charset == display::Charset::Cp437) throw std::runtime_error("an asciicast holds UTF-8 text, not CP437");
    const display::TerminalSize size;
    const Session session = terminalSession(recording(args[0]), caps, size, readFile(args[1]));
    const char* term = display::currentEnvironment().term;
    // TERM may be unset, and a null pointer can't become a string, so an empty name stands in.
    writeFile(args[2], asciicast(session, size, term ? term : ""));
}

struct Command {
    const char* name;
    // Counts the words after the command's name. Each run function indexes its arguments without
    // checking, relying on main having compared this count.
    std::size_t arguments;
    void (*run)(const std::vector<std::string>&);
};

constexpr Command kCommands[] = {
    {"page", 3, drawPage},
    {"terminal", 4, drawTerminal},
    {"animation", 3, drawAnimation},
    {"cast", 3, drawCast},
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    for (const Command& command : kCommands) {
        if (words.empty() || words[0] != command.name) continue;
        // A known name with the wrong number of words ends the search and falls through to the
        // usage text.
        if (words.size() != command.arguments + 1) break;
        try {
            command.run(std::vector<std::string>(words.begin() + 1, words.end()));
            return 0;
        } catch (const std::exception& e) {
            // Failures thrown while reading, selecting or writing end here with status 1; wrong
            // usage gives 2.
            std::fprintf(stderr, "pictures: %s\n", e.what());
            return 1;
        }
    }
    std::fputs(kUsage, stderr);
    return 2;
}
