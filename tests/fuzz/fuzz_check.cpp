/*
 * Resets the console, places its screen from the input's bytes and ends the process on a failed
 * check.
 */
#include "fuzz_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/screen.h"
#include "platform/pc/machine.h"

namespace fuzz {

void freshConsole() {
    // The initializer of a static runs once, so repeated calls only reset the console.
    static const bool handlerSet = [] {
        pc::machine().setKeysExhaustedHandler([] { fail("a key was read, and none can ever come"); });
        return true;
    }();
    (void)handlerSet;
    resetConsole();
}

void placeScreen(Input& in) {
    g_screen.selectWritePage(static_cast<std::uint8_t>(in.byte() % 5), 1);
    // Read into locals because the order in which call arguments are evaluated is unspecified.
    const std::uint8_t column = in.byte();
    const std::uint8_t row = in.byte();
    g_screen.gotoXY(column, row);
    g_screen.setAttr(in.byte());
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz
