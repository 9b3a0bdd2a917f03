#pragma once
// Which display to use and what the terminal can show, decided from the
// environment and a few facts about the process, so the choice can be tested.

namespace display {

enum class Kind { Headless, Dump, Terminal };

enum class Colours { None, Ansi16, TrueColour };

struct Capabilities {
    Colours colours = Colours::Ansi16;
    bool utf8 = true;
    bool linuxConsole = false;  // takes its own cursor-shape sequence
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
};

struct Facts {
    bool stdoutIsTerminal = false;
    bool inForeground = false;  // the terminal's foreground process group is ours
};

// DVPACK_DISPLAY "dump" or "headless" asks for that display; unset or
// "terminal" gets the terminal only where it can work without stopping the
// process or losing its transcript.
Kind chooseKind(const Environment& env, const Facts& facts);

Capabilities capabilitiesOf(const Environment& env);

Environment currentEnvironment();
Facts currentFacts();

}  // namespace display
