#pragma once
// The exit stack of a terminal's modes: each mode switched on leaves the
// sequence that switches it off, and restore() undoes them in reverse order.
// A signal handler can do the same at any moment through emergencyRestore().

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/signal_keys.h"

namespace display {

// Raw mode from the settings before it: no echo, no line editing, and no
// signals from keys but those `keys` asks for.
termios rawSettings(const termios& saved, SignalKeys keys);

class TerminalModes {
public:
    explicit TerminalModes(int tty) : tty_(tty) {}
    ~TerminalModes() { restore(); }
    TerminalModes(const TerminalModes&) = delete;
    TerminalModes& operator=(const TerminalModes&) = delete;

    // Sends `on`; false when the terminal cannot be written.
    bool enter(std::string_view on, std::string_view off);
    // Something already sent is undone by `off`.
    void remember(std::string_view off);
    // Raw mode (rawSettings); the settings from before are put back last.
    bool enterRaw(SignalKeys keys = SignalKeys{});

    // After a stop that undid the modes: sends every mode again, raw mode
    // first; false when the terminal cannot be written.
    bool resume();

    // Once; false when the terminal could not be written.
    bool restore();
    // The terminal is gone: nothing is left to undo.
    void abandon();

    // All that restore() would send.
    std::string undoBytes() const;

private:
    void publish() const;
    void rememberSettings(const termios& settings);

    int tty_;
    std::vector<std::string> on_;
    std::vector<std::string> undo_;
    std::optional<termios> settings_;
    std::optional<termios> raw_;
    bool done_ = false;
};

}  // namespace display
