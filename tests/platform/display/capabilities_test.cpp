/*
 * Checks how the program decides what to show on and how, from settings, TERM, the locale and the
 * terminal's terminfo entry: the kind of display, colours, character set, title, warnings and
 * clock. Most tests are tables in which a row fills a fresh Environment, passes it to one function
 * and names its inputs when the answer is wrong. A null pointer stands for a variable that is not
 * set, and the process's real environment is not changed. The TermInfo test is the exception: it
 * reads the terminfo database of the machine it runs on.
 */
#include "platform/display/capabilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display.h"

namespace {

using display::Kind;

// With the setting unset, empty or "terminal", three things must hold together for Kind::Terminal:
// a tty, the foreground, and a TERM that is neither missing, empty nor "dumb". Asking for
// "terminal" does not force it: with "dumb" the answer is Headless. "dump" needs none of the
// three, and an unknown setting gives Headless even on a good terminal.
TEST(ChooseKind, TerminalOnlyInTheForegroundOfAUsableTerminal) {
    struct Case {
        const char* setting;
        const char* term;
        bool tty;
        bool foreground;
        Kind expected;
    };
    const Case cases[] = {
        {nullptr, "xterm-256color", true, true, Kind::Terminal},
        {"terminal", "xterm", true, true, Kind::Terminal},
        {"", "xterm", true, true, Kind::Terminal},
        {nullptr, "xterm", false, false, Kind::Headless},  // dvpack | tee log
        {nullptr, "xterm", true, false, Kind::Headless},   // dvpack &
        {nullptr, nullptr, true, true, Kind::Headless},    // cron: no TERM
        {nullptr, "", true, true, Kind::Headless},
        {nullptr, "dumb", true, true, Kind::Headless},
        {"terminal", "dumb", true, true, Kind::Headless},
        {"headless", "xterm", true, true, Kind::Headless},
        {"dump", "xterm", true, true, Kind::Dump},
        {"dump", nullptr, false, false, Kind::Dump},
        {"record", "xterm", true, true, Kind::Record},
        {"something", "xterm", true, true, Kind::Headless},
    };
    for (const Case& c : cases) {
        display::Environment env;
        env.display = c.setting;
        env.term = c.term;
        // The facts about the terminal are handed in, so a background job or a pipe can be tried
        // without making one.
        display::Facts facts{c.tty, c.foreground};
        EXPECT_EQ(display::chooseKind(env, facts), c.expected)
            << (c.setting ? c.setting : "(unset)") << " " << (c.term ? c.term : "(unset)") << " " << c.tty << " "
            << c.foreground;
    }
}

TEST(Capabilities, ColoursFromColorTermAndNoColor) {
    struct Case {
        const char* colorTerm;
        const char* noColor;
        display::Colours expected;
    };
    // NO_COLOR goes before COLORTERM: "truecolor" with "1" gives None. An empty NO_COLOR counts as
    // unset, and a COLORTERM value that is not known, such as "yes", leaves the sixteen colours.
    const Case cases[] = {
        {nullptr, nullptr, display::Colours::Ansi16},      {"truecolor", nullptr, display::Colours::TrueColour},
        {"24bit", nullptr, display::Colours::TrueColour},  {"yes", nullptr, display::Colours::Ansi16},
        {"truecolor", "1", display::Colours::None},        {nullptr, "", display::Colours::Ansi16},
    };
    for (const Case& c : cases) {
        display::Environment env;
        env.colorTerm = c.colorTerm;
        env.noColor = c.noColor;
        EXPECT_EQ(display::capabilitiesOf(env).colours, c.expected)
            << (c.colorTerm ? c.colorTerm : "-") << " " << (c.noColor ? c.noColor : "-");
    }
}

TEST(Capabilities, Utf8FromTheLocaleThatGovernsCharacters) {
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        bool utf8;
    };
    // The first variable that is set and not empty decides alone, in the order LC_ALL, LC_CTYPE,
    // LANG; a later one is not asked even if it names UTF-8. Both spellings "UTF-8" and "utf8"
    // count, and what follows an @ does not spoil the match.
    const Case cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", true},
        {nullptr, nullptr, "C.utf8", true},
        {nullptr, nullptr, "de_DE.UTF-8@euro", true},
        {nullptr, nullptr, "de_DE.ISO-8859-1", false},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, nullptr, false},
        {"C", nullptr, "en_US.UTF-8", false},     // LC_ALL wins
        {"", "en_GB.UTF-8", "C", true},           // empty counts as unset
        {nullptr, "POSIX", "en_US.UTF-8", false}, // LC_CTYPE before LANG
    };
    for (const Case& c : cases) {
        display::Environment env;
        env.lcAll = c.lcAll;
        env.lcCtype = c.lcCtype;
        env.lang = c.lang;
        // Only UTF-8 or not is compared here, because without it the character set also depends on
        // the terminal's line drawing, which a later test varies.
        EXPECT_EQ(display::capabilitiesOf(env).charset == display::Charset::Utf8, c.utf8) << (c.lcAll ? c.lcAll : "-") << " "
                                                             << (c.lcCtype ? c.lcCtype : "-") << " "
                                                             << (c.lang ? c.lang : "-");
    }
}

TEST(Capabilities, LinuxConsoleFromTerm) {
    display::Environment env;
    for (const char* term : {"linux", "linux-16color"}) {
        env.term = term;
        EXPECT_TRUE(display::capabilitiesOf(env).linuxConsole) << term;
    }
    // The cast is needed because a bare nullptr has a type of its own, and the element type of the
    // braced list could then not be deduced.
    for (const char* term : {"xterm", "tmux-256color", static_cast<const char*>(nullptr)}) {
        env.term = term;
        EXPECT_FALSE(display::capabilitiesOf(env).linuxConsole);
    }
}

// An entry that has all the abilities the tests take away, and 8 colours. A test changes single
// fields of its copy, so a different answer comes from that field. The status line is not set
// here; the title test sets it itself.
display::TermInfo vt100Entry() {
    display::TermInfo info;
    info.known = true;
    info.colours = 8;
    info.alternateScreen = info.cursorVisibility = info.cursorShapes = info.vt100LineDrawing = true;
    return info;
}

TEST(Capabilities, CharsetFromTheSettingElseTheLocaleElseTheTerminalsLineDrawing) {
    using display::Charset;
    struct Case {
        const char* setting;
        const char* lang;
        bool vt100Lines;
        Charset expected;
    };
    // A known setting wins without being checked against the terminal: "dec" gives Dec even where
    // the entry has no VT100 lines. An unknown one is passed over: "latin1" with locale "C" and no
    // line drawing ends at Ascii, just as no setting does.
    const Case cases[] = {
        {nullptr, "C", true, Charset::Dec},           {nullptr, "C", false, Charset::Ascii},
        {nullptr, "C.UTF-8", false, Charset::Utf8},   {"utf8", "C", true, Charset::Utf8},
        {"cp437", "en_US.UTF-8", true, Charset::Cp437}, {"dec", "en_US.UTF-8", false, Charset::Dec},
        {"ascii", "C.UTF-8", true, Charset::Ascii},   {"latin1", "C", false, Charset::Ascii},
    };
    for (const Case& c : cases) {
        display::Environment env;
        env.charset = c.setting;
        env.lang = c.lang;
        display::TermInfo info = vt100Entry();
        info.vt100LineDrawing = c.vt100Lines;
        EXPECT_EQ(display::capabilitiesOf(env, info).charset, c.expected)
            << (c.setting ? c.setting : "-") << " " << c.lang << " " << c.vt100Lines;
    }
}

// The entry only takes away what it says is missing; 8 colours still show 16.
TEST(Capabilities, TerminfoTakesAwayWhatTheTerminalLacks) {
    display::Environment env;
    env.term = "vt100";
    // A default TermInfo stands for a terminal about which nothing was read. It must take nothing
    // away, or a machine without the database would lose colours and cursor control.
    const display::Capabilities unknown = display::capabilitiesOf(env, display::TermInfo{});
    EXPECT_EQ(unknown.colours, display::Colours::Ansi16);
    EXPECT_TRUE(unknown.alternateScreen && unknown.cursorVisibility && unknown.cursorShapes);

    display::TermInfo info = vt100Entry();
    EXPECT_EQ(display::capabilitiesOf(env, info).colours, display::Colours::Ansi16);
    // Terminfo reports a number that an entry leaves out as -1. Here that gives no colours at all,
    // while 8 gave Ansi16 just above.
    info.colours = -1;
    info.alternateScreen = info.cursorVisibility = info.cursorShapes = false;
    const display::Capabilities bare = display::capabilitiesOf(env, info);
    EXPECT_EQ(bare.colours, display::Colours::None);
    EXPECT_FALSE(bare.alternateScreen || bare.cursorVisibility || bare.cursorShapes);
    // The entry is still the bare one and only TERM has changed, so cursor shapes can come back
    // from the name alone.
    env.term = "linux";
    EXPECT_TRUE(display::capabilitiesOf(env, info).cursorShapes) << "the Linux console keeps its own form";
}

// The title only where TERM names a terminal that takes xterm's, or the
// entry says the terminal has a status line: elsewhere it would print as text.
TEST(Capabilities, TitleWhereXtermLikeOrTheEntryHasAStatusLine) {
    struct Case {
        const char* term;
        bool statusLine;
        bool title;
    };
    // The terminal's name must fit from its start or after "screen.", so "myxterm" gets no title.
    // The two vt100 rows differ only in the status line, which turns the answer from false to
    // true.
    const Case cases[] = {
        {"xterm", false, true},         {"xterm-256color", false, true}, {"screen.xterm-256color", false, true},
        {"tmux-256color", false, true}, {"rxvt-unicode", false, true},   {"linux", false, false},
        {"vt100", false, false},        {"vt100", true, true},           {"dumb", false, false},
        {"", false, false},             {nullptr, false, false},         {"myxterm", false, false},
    };
    for (const Case& c : cases) {
        display::Environment env;
        env.term = c.term;
        display::TermInfo info = vt100Entry();
        info.statusLine = c.statusLine;
        EXPECT_EQ(display::capabilitiesOf(env, info).title, c.title) << (c.term ? c.term : "unset") << " " << c.statusLine;
    }
}

// The names tried must be in the installed database, or the checks on known fail. A name that
// holds a path is refused even where it leads to a real entry, since TERM comes from outside the
// program.
TEST(TermInfo, ReadFromTheDatabaseAndNeverFromAPath) {
    const display::TermInfo xterm = display::termInfoOf("xterm");
    EXPECT_TRUE(xterm.known);
    EXPECT_EQ(xterm.colours, 8);
    EXPECT_TRUE(xterm.alternateScreen && xterm.cursorVisibility && xterm.vt100LineDrawing);
    const display::TermInfo vt100 = display::termInfoOf("vt100");
    EXPECT_TRUE(vt100.known);
    // Less than 8 is all that is asked, so the test does not depend on which number stands for a
    // terminal without colours.
    EXPECT_LT(vt100.colours, 8);
    EXPECT_FALSE(vt100.alternateScreen);
    EXPECT_FALSE(vt100.statusLine);
    EXPECT_TRUE(display::termInfoOf("tmux-256color").statusLine);
    for (const char* term : {"no-such-terminal", "", "../../usr/share/terminfo/x/xterm", "/usr/share/terminfo/x/xterm"}) {
        EXPECT_FALSE(display::termInfoOf(term).known) << term;
    }
    EXPECT_FALSE(display::termInfoOf(nullptr).known);
}

TEST(UnknownSettings, EachBadValueItsLineAndNoneForKnownOnes) {
    struct Case {
        const char* display;
        const char* charset;
        std::vector<std::string> lines;
    };
    // Values are compared by case, so "Dump" and "UTF8" are both reported, the display's line
    // before the charset's. Null and empty both count as unset and give no line.
    const Case cases[] = {
        {nullptr, nullptr, {}},
        {"terminal", "utf8", {}},
        {"dump", "ascii", {}},
        {"headless", "cp437", {}},
        {"record", nullptr, {}},
        {"bogus", nullptr, {"DVPACK_DISPLAY=bogus is none of terminal, headless, dump and record; using headless"}},
        {"", "", {}},
        {"Dump", "UTF8",
         {"DVPACK_DISPLAY=Dump is none of terminal, headless, dump and record; using headless",
          "DVPACK_CHARSET=UTF8 is none of utf8, cp437, dec and ascii; choosing by the locale"}},
    };
    for (const Case& c : cases) {
        display::Environment env;
        env.display = c.display;
        env.charset = c.charset;
        EXPECT_EQ(display::unknownSettings(env), c.lines) << (c.display ? c.display : "unset");
    }
}

// Only where nobody watches, only for a program that asks, and never over
// what DVPACK_CLOCK says.
TEST(ClockFor, TheVirtualClockWhereNobodyWatches) {
    using pc::ClockKind;
    // asked is the program's wish for a virtual clock where nobody watches; set tells whether the
    // clock was chosen by setting, and setClock is that choice. With set false, setClock must not
    // matter: the first row carries Real and still expects Virtual.
    struct Case {
        bool asked;
        bool set;
        ClockKind setClock;
        Kind kind;
        ClockKind clock;
    };
    // Rows one and four differ only in set: the same wish on the same headless display gives
    // Virtual, but Real once Real was chosen. The last row shows that a chosen Virtual holds even
    // for a program that did not ask.
    const Case cases[] = {
        {true, false, ClockKind::Real, Kind::Headless, ClockKind::Virtual},
        {true, false, ClockKind::Real, Kind::Dump, ClockKind::Virtual},
        {true, false, ClockKind::Real, Kind::Terminal, ClockKind::Real},
        {true, true, ClockKind::Real, Kind::Headless, ClockKind::Real},
        {true, true, ClockKind::Virtual, Kind::Terminal, ClockKind::Virtual},
        {false, false, ClockKind::Real, Kind::Headless, ClockKind::Real},
        {false, true, ClockKind::Virtual, Kind::Dump, ClockKind::Virtual},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(display::clockFor({.virtualClockUnwatched = c.asked, .signalKeys = {}}, c.set, c.setClock, c.kind), c.clock)
            << c.asked << c.set << static_cast<int>(c.kind);
    }
}

}  // namespace
