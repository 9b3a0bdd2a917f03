// TERM's capabilities from ncurses' terminfo database, through libtinfo.

#include <curses.h>
#include <term.h>

#include <cstring>
#include <string_view>

#include "platform/display/capabilities.h"

namespace display {
namespace {

// The VT100 form maps each line-drawing character of the VT100's special
// graphics set to itself.
bool vt100Form(const char* acsc) {
    if (acsc == nullptr || acsc == reinterpret_cast<const char*>(-1)) return false;
    const std::string_view pairs(acsc);
    for (char line : std::string_view("jklmnqtuvwx")) {
        bool found = false;
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) found = found || (pairs[i] == line && pairs[i + 1] == line);
        if (!found) return false;
    }
    return true;
}

bool present(const char* capability) {
    return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

char* name(const char* text) { return const_cast<char*>(text); }

}  // namespace

TermInfo termInfoOf(const char* term) {
    TermInfo info;
    if (term == nullptr || *term == '\0' || std::strchr(term, '/') != nullptr) return info;
    int error = 0;
    // With an error pointer a missing entry is reported, not fatal.
    if (setupterm(term, -1, &error) != OK) return info;
    info.known = true;
    info.colours = tigetnum(name("colors"));
    info.alternateScreen = present(tigetstr(name("smcup")));
    info.cursorVisibility = present(tigetstr(name("civis")));
    info.cursorShapes = present(tigetstr(name("Ss")));
    info.vt100LineDrawing = vt100Form(tigetstr(name("acsc")));
    info.statusLine = present(tigetstr(name("tsl")));
    del_curterm(cur_term);
    cur_term = nullptr;
    return info;
}

}  // namespace display
