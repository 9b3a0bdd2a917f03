#pragma once
// The status window the run shows its progress in: a blue box with a shadow
// across the middle of the screen, the status field on its middle row.

#include "window/window.h"

// Columns 12 to 68, rows 8 to 12; with the shadow it covers columns 12 to 70,
// rows 8 to 13, all of which is saved and put back.
inline constexpr WindowRect kStatusRect{12, 8, 68, 12};

inline constexpr TextWindow::FrameBytes kStatusFrameChars{0xDA, 0xC4, 0xBF, 0xB3, 0x20, 0xB3, 0xC0, 0xC4, 0xD9};

// Black on the left and bottom edges, light blue on the top and right ones.
inline constexpr TextWindow::FrameBytes kStatusFrameAttrs{0x10, 0x19, 0x19, 0x10, 0x17, 0x19, 0x10, 0x10, 0x19};

// The shadow darkens what it falls on and keeps its characters.
inline constexpr WindowStyle kStatusStyle{0xDB, 0x08, 1, 1, 0x07, 0x20};

inline constexpr const char* kStatusTitle = "@10@[@1F@ Dorvane Status @19@]";
