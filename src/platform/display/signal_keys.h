#pragma once
// The keys a terminal may turn into signals instead of keystrokes.

namespace display {

// Off, a program gets Ctrl-C as the keystroke 2E03h and Ctrl-Z as a key. On,
// typed Ctrl-C is SIGINT and typed Ctrl-Z is SIGTSTP; no other key is ever a
// signal (Ctrl-\ stays a key).
struct SignalKeys {
    bool interrupt = false;  // Ctrl-C
    bool suspend = false;    // Ctrl-Z
};

}  // namespace display
