#include "platform/display/capabilities.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace display {
namespace {

bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

bool equals(const char* value, std::string_view text) { return value != nullptr && text == value; }

// The locale whose character set LC_CTYPE takes: the first of LC_ALL,
// LC_CTYPE and LANG that is set.
const char* ctypeLocale(const Environment& env) {
    for (const char* name : {env.lcAll, env.lcCtype, env.lang}) {
        if (isSet(name)) return name;
    }
    return "C";
}

// "en_US.UTF-8", "C.utf8", "de_DE.UTF-8@euro": the code set between '.' and '@'.
bool namesUtf8(std::string_view locale) {
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view codeset = locale.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    std::string normal;
    for (char c : codeset) {
        if (c != '-' && c != '_') normal += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return normal == "utf8";
}

}  // namespace

Kind chooseKind(const Environment& env, const Facts& facts) {
    if (equals(env.display, "dump")) return Kind::Dump;
    if (isSet(env.display) && !equals(env.display, "terminal")) return Kind::Headless;
    const bool usableTerm = isSet(env.term) && !equals(env.term, "dumb");
    return facts.stdoutIsTerminal && facts.inForeground && usableTerm ? Kind::Terminal : Kind::Headless;
}

Capabilities capabilitiesOf(const Environment& env) {
    Capabilities caps;
    if (isSet(env.noColor)) {
        caps.colours = Colours::None;
    } else if (equals(env.colorTerm, "truecolor") || equals(env.colorTerm, "24bit")) {
        caps.colours = Colours::TrueColour;
    }
    caps.utf8 = namesUtf8(ctypeLocale(env));
    caps.linuxConsole = env.term != nullptr && std::string_view(env.term).substr(0, 5) == "linux";
    return caps;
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
    return env;
}

Facts currentFacts() {
    Facts facts;
    facts.stdoutIsTerminal = isatty(STDOUT_FILENO) == 1;
    facts.inForeground = facts.stdoutIsTerminal && tcgetpgrp(STDOUT_FILENO) == getpgrp();
    return facts;
}

}  // namespace display
