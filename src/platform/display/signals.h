#pragma once
// What a signal does to a program that has put the terminal into its own
// modes: fatal signals restore the terminal first, a hang-up or a resize is
// noted for the display to act on, and SIGPIPE is ignored.

#include <csignal>
#include <string_view>
#include <termios.h>

namespace display {

// At start-up: ignores SIGPIPE and catches SIGTERM, SIGINT, SIGQUIT, SIGABRT,
// SIGSEGV, SIGBUS and SIGFPE (those not ignored from the start), which
// restore the terminal and then take their default action.
void installSignalHandlers();

// Undoes the terminal's modes and writes out the held standard error, at most
// once. Async-signal-safe.
void emergencyRestore() noexcept;

// While inside, SIGTERM, SIGINT and SIGQUIT wait until the part is left, so
// they cannot cut a step that must finish; faults are never held.
void enterCriticalPart() noexcept;
void leaveCriticalPart() noexcept;
// The signal held since the part was entered, the last if several came; 0
// when none did. Lets the part end its work early, before it is left.
int deferredSignal() noexcept;

// What emergencyRestore must do: the bytes that undo the terminal's modes,
// the terminal settings to put back (or null), and the held standard error
// (descriptors, or -1). Each call replaces the earlier plan.
void armTerminalRestore(int tty, std::string_view undo, const termios* settings);
void disarmTerminalRestore();
void armStderrRelease(int original, int held);
void disarmStderrRelease();

// SIGHUP and SIGWINCH are caught only while a terminal is shown.
void watchTerminal();
void unwatchTerminal();
bool hangupSeen();
bool takeResize();

}  // namespace display
