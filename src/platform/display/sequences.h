#pragma once
// Terminal control sequences the display sends, named.

#include <string>
#include <string_view>

#include "platform/display/capabilities.h"
#include "platform/display/writer.h"

namespace display {

inline constexpr const char* kAlternateScreenOn = "\x1b[?1049h";
inline constexpr const char* kAlternateScreenOff = "\x1b[?1049l";
inline constexpr const char* kAutowrapOff = "\x1b[?7l";
inline constexpr const char* kAutowrapOn = "\x1b[?7h";
inline constexpr const char* kCursorHide = "\x1b[?25l";
inline constexpr const char* kCursorShow = "\x1b[?25h";
inline constexpr const char* kAttributesReset = "\x1b[0m";
inline constexpr const char* kClearScreen = "\x1b[2J";
inline constexpr const char* kHomeAndClear = "\x1b[H\x1b[2J";
inline constexpr const char* kTextCharset = "\x1b(B";
// xterm's stack of window titles: the one before the program's saved, and back.
inline constexpr const char* kTitleSave = "\x1b[22;0t";
inline constexpr const char* kTitleRestore = "\x1b[23;0t";

// The cursor in `shape` (not Hidden), blinking like the PC's.
const char* cursorShapeSequence(CursorShape shape, const Capabilities& caps);
// The cursor's usual shape back.
const char* cursorShapeReset(const Capabilities& caps);
// The window's title as `title`, without the C0 controls and DEL that would
// end the sequence early or act on the terminal; UTF-8 passes whole.
std::string titleSequence(std::string_view title);
// Every palette entry back to the terminal's own.
const char* paletteReset(const Capabilities& caps);

}  // namespace display
