#pragma once
// What the process layer's signal handlers do to a terminal that the display
// has put into its own modes: undo them before the process dies or stops, and
// forget the terminal once it has hung up.

#include <string_view>
#include <termios.h>

namespace display {

// Undoes the terminal's modes and writes out the held standard error, at most
// once. Async-signal-safe.
void emergencyRestore() noexcept;

// Undoes the terminal's modes for a stop, when the process is in the
// terminal's foreground, and keeps the plan for the next stop or the end.
// Async-signal-safe.
void handBackTerminal() noexcept;

// The terminal has hung up: nothing is written to it any more.
// Async-signal-safe.
void forgetTerminal() noexcept;

// What emergencyRestore must do: the bytes that undo the terminal's modes,
// the terminal settings to put back (or null), and the held standard error
// (descriptors, or -1). Each call replaces the earlier plan.
void armTerminalRestore(int tty, std::string_view undo, const termios* settings);
void disarmTerminalRestore();
void armStderrRelease(int original, int held);
void disarmStderrRelease();

}  // namespace display
