#pragma once
// What the fuzz targets share: a fresh machine and g_screen for each input, a
// screen placed by the input, and a failed check that ends the process the
// way a sanitizer's finding does.

#include "fuzz_input.h"

namespace fuzz {

// resetConsole, and a key read that can never be satisfied ends the case as
// a failure instead of quietly exiting.
void freshConsole();

// From the next four bytes: the page g_screen writes (any of the four video
// pages or the off-screen one), its cursor by gotoXY and its attribute.
void placeScreen(Input& in);

// Prints what was broken and aborts, so libFuzzer keeps the input as a crasher.
[[noreturn]] void fail(const char* what);

inline void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

}  // namespace fuzz
