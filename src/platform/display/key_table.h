#pragma once
// What each key a terminal sends is as a BIOS keystroke: scan code in the
// high byte, character in the low; 0 for a key the keyboard BIOS's service
// 00h does not deliver, which is dropped.

#include <cstdint>
#include <string_view>

namespace display {

using Keystroke = std::uint16_t;

// A byte on its own: printable characters with their scan codes, controls
// as the Ctrl keys that make them.
Keystroke plainKey(unsigned char c);

// Escape followed by `c`: Alt and that key.
Keystroke altKey(unsigned char c);

// "ESC [ params final" and "ESC O params final", xterm modifier parameters
// included ("1;5D", "15;2~").
Keystroke csiKey(std::string_view params, char final);
Keystroke ss3Key(std::string_view params, char final);

// The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
Keystroke linuxFunctionKey(char final);

inline constexpr Keystroke kEscapeKey = 0x011B;

}  // namespace display
