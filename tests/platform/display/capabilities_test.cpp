#include "platform/display/capabilities.h"

#include <gtest/gtest.h>

namespace {

using display::Kind;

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
        {"something", "xterm", true, true, Kind::Headless},
    };
    for (const Case& c : cases) {
        display::Environment env;
        env.display = c.setting;
        env.term = c.term;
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
        EXPECT_EQ(display::capabilitiesOf(env).utf8, c.utf8) << (c.lcAll ? c.lcAll : "-") << " "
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
    for (const char* term : {"xterm", "tmux-256color", static_cast<const char*>(nullptr)}) {
        env.term = term;
        EXPECT_FALSE(display::capabilitiesOf(env).linuxConsole);
    }
}

}  // namespace
