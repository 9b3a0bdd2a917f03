/*
 * Turns environment variables, terminfo facts and the state of standard output into two decisions:
 * which display runs, and what a terminal may be sent. Only currentEnvironment and currentFacts
 * ask the process for these; the other functions work on the structs they are given. An
 * Environment holds getenv's own pointers, not copies, so changing a variable later can leave one
 * stale. The display and charset names stand both where they are chosen and in unknownSettings, so
 * a new name has to go into both places.
 */
#include "platform/display/capabilities.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

namespace display {
namespace {

// An empty variable counts as unset: "NO_COLOR=" leaves colours on.
bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

bool equals(const char* value, std::string_view text) { return value != nullptr && text == value; }

// The locale whose character set LC_CTYPE takes: the first of LC_ALL,
// LC_CTYPE and LANG that is set.
const char* ctypeLocale(const Environment& env) {
    // With LC_ALL empty, LC_CTYPE unset and LANG "en_US.UTF-8", LANG decides.
    for (const char* name : {env.lcAll, env.lcCtype, env.lang}) {
        if (isSet(name)) return name;
    }
    return "C";
}

// "en_US.UTF-8", "C.utf8", "de_DE.UTF-8@euro": the code set between '.' and '@'.
bool namesUtf8(std::string_view locale) {
    // A locale without a dot, such as "C" or "de_DE@euro", names no code set and so never counts
    // as UTF-8.
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view codeset = locale.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    std::string normal;
    for (char c : codeset) {
        // "UTF-8" and "utf8" both end as "utf8". The cast matters because tolower is undefined for
        // a negative char.
        if (c != '-' && c != '_') normal += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return normal == "utf8";
}

Charset charsetOf(const Environment& env, const TermInfo& info) {
    // An explicit choice beats the locale; an unknown value matches none of the four and falls
    // through to it.
    if (equals(env.charset, "utf8")) return Charset::Utf8;
    if (equals(env.charset, "cp437")) return Charset::Cp437;
    if (equals(env.charset, "dec")) return Charset::Dec;
    if (equals(env.charset, "ascii")) return Charset::Ascii;
    if (namesUtf8(ctypeLocale(env))) return Charset::Utf8;
    return info.vt100LineDrawing ? Charset::Dec : Charset::Ascii;
}

// TERM names an xterm, a terminal that takes xterm's sequences, or a
// multiplexer that passes the title on to the one it runs in.
bool xtermLike(const char* term) {
    if (term == nullptr) return false;
    const std::string_view name(term);
    for (std::string_view family : {"xterm", "screen", "tmux", "rxvt", "alacritty", "foot", "kitty", "wezterm"}) {
        // A prefix is enough, so "xterm-256color" matches too.
        if (name.starts_with(family)) return true;
    }
    return false;
}

}  // namespace

Kind chooseKind(const Environment& env, const Facts& facts) {
    if (equals(env.display, "dump")) return Kind::Dump;
    if (equals(env.display, "record")) return Kind::Record;
    // A misspelt value ends here as headless, even on a usable terminal.
    if (isSet(env.display) && !equals(env.display, "terminal")) return Kind::Headless;
    const bool usableTerm = isSet(env.term) && !equals(env.term, "dumb");
    return facts.stdoutIsTerminal && facts.inForeground && usableTerm ? Kind::Terminal : Kind::Headless;
}

// Terminals whose entry says 8 colours (xterm, screen, the Linux console)
// show the bright 16 all the same.
Capabilities capabilitiesOf(const Environment& env, const TermInfo& info) {
    Capabilities caps;
    // A known entry without a colour count has -1 and so gets no colours; without an entry the
    // same -1 must not count, hence the test of known.
    const bool fewColours = info.known && info.colours < 8;
    if (isSet(env.noColor) || fewColours) {
        caps.colours = Colours::None;
    } else if (equals(env.colorTerm, "truecolor") || equals(env.colorTerm, "24bit")) {
        caps.colours = Colours::TrueColour;
    }
    caps.charset = charsetOf(env, info);
    caps.linuxConsole = env.term != nullptr && std::string_view(env.term).substr(0, 5) == "linux";
    caps.title = info.statusLine || xtermLike(env.term);
    if (info.known) {
        caps.alternateScreen = info.alternateScreen;
        caps.cursorVisibility = info.cursorVisibility;
        caps.cursorShapes = info.cursorShapes || caps.linuxConsole;
    }
    return caps;
}

std::vector<std::string> unknownSettings(const Environment& env) {
    std::vector<std::string> lines;
    const auto known = [](const char* value, std::initializer_list<std::string_view> choices) {
        for (std::string_view choice : choices) {
            if (equals(value, choice)) return true;
        }
        // Unset and empty pass as known, so the messages below never append a null pointer to a
        // string.
        return !isSet(value);
    };
    if (!known(env.display, {"terminal", "headless", "dump", "record"})) {
        lines.push_back(std::string("DVPACK_DISPLAY=") + env.display +
                        " is none of terminal, headless, dump and record; using headless");
    }
    if (!known(env.charset, {"utf8", "cp437", "dec", "ascii"})) {
        lines.push_back(std::string("DVPACK_CHARSET=") + env.charset +
                        " is none of utf8, cp437, dec and ascii; choosing by the locale");
    }
    return lines;
}

Environment currentEnvironment() {
    Environment env;
    env.display = std::getenv("DVPACK_DISPLAY");
    env.term = std::getenv("TERM");
    env.colorTerm = std::getenv("COLORTERM");
    env.noColor = std::getenv("NO_COLOR");
    env.lcAll = std::getenv("LC_ALL");
    env.lcCtype = std::getenv("LC_CTYPE");
    env.lang = std::getenv("LANG");
    env.charset = std::getenv("DVPACK_CHARSET");
    return env;
}

Facts currentFacts() {
    Facts facts;
    facts.stdoutIsTerminal = isatty(STDOUT_FILENO) == 1;
    // Where standard output is no terminal there is no foreground group to ask for, and the answer
    // stays false.
    facts.inForeground = facts.stdoutIsTerminal && tcgetpgrp(STDOUT_FILENO) == getpgrp();
    return facts;
}

}  // namespace display
