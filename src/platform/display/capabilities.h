#pragma once
// Which display to use and what the terminal can show, decided from the
// environment and a few facts about the process, so the choice can be tested.

#include <string>
#include <vector>

namespace display {

enum class Kind { Headless, Dump, Record, Terminal };

enum class Colours { None, Ansi16, TrueColour };

// How code page 437 reaches the terminal: as Unicode, as its own bytes (for
// terminal programs that use the code page), or one column per cell in what
// any terminal has: the VT100 line-drawing set and ASCII, or ASCII alone.
enum class Charset { Utf8, Cp437, Dec, Ascii };

// What TERM's terminfo entry says the terminal has; `known` is false where
// there is no entry.
struct TermInfo {
    bool known = false;
    int colours = -1;               // colors; -1 when absent
    bool alternateScreen = false;   // smcup
    bool cursorVisibility = false;  // civis
    bool cursorShapes = false;      // Ss
    bool vt100LineDrawing = false;  // acsc maps the VT100 line characters to themselves
    bool statusLine = false;        // tsl
};

struct Capabilities {
    Colours colours = Colours::Ansi16;
    Charset charset = Charset::Utf8;
    bool linuxConsole = false;  // takes its own cursor-shape sequence
    bool alternateScreen = true;
    bool cursorVisibility = true;
    bool cursorShapes = true;
    bool title = false;  // takes xterm's window title, saved and restored
};

// The variables that matter; null where unset.
struct Environment {
    const char* display = nullptr;  // DVPACK_DISPLAY
    const char* term = nullptr;
    const char* colorTerm = nullptr;
    const char* noColor = nullptr;
    const char* lcAll = nullptr;
    const char* lcCtype = nullptr;
    const char* lang = nullptr;
    const char* charset = nullptr;  // DVPACK_CHARSET
};

struct Facts {
    bool stdoutIsTerminal = false;
    bool inForeground = false;  // the terminal's foreground process group is ours
};

// DVPACK_DISPLAY "dump", "record" or "headless" asks for that display; unset or
// "terminal" gets the terminal only where it can work without stopping the
// process or losing its transcript.
Kind chooseKind(const Environment& env, const Facts& facts);

// The terminfo entry only takes away what it says a terminal lacks; an
// unknown terminal keeps the defaults.
Capabilities capabilitiesOf(const Environment& env, const TermInfo& info = TermInfo{});

// TERM's entry in the terminfo database; unknown for a TERM holding '/',
// which would name a file instead of a terminal.
TermInfo termInfoOf(const char* term);

// One line each for a DVPACK_DISPLAY or DVPACK_CHARSET value that names no
// choice, saying what is used instead; empty when both are known or unset.
std::vector<std::string> unknownSettings(const Environment& env);

Environment currentEnvironment();
Facts currentFacts();

}  // namespace display
