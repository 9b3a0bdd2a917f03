#pragma once
// Turns the bytes a terminal sends for its keys into BIOS keystrokes, a byte
// at a time, so a sequence may arrive split across reads. An Escape alone is
// a keystroke once nothing has followed it for a short while; a sequence that
// is unknown, malformed or left unfinished is dropped whole.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/key_table.h"

namespace display {

using Nanos = std::int64_t;

// ESCDELAY, in milliseconds as curses reads it; 100 ms when unset or not a
// number: curses' own second is too slow for a lone Escape, and 25 ms too
// short for a slow link.
Nanos escapeWaitOf(const char* escDelay);

class KeyDecoder {
public:
    using Nanos = display::Nanos;
    static constexpr Nanos kDefaultEscapeWait = 100'000'000;

    explicit KeyDecoder(Nanos escapeWait = kDefaultEscapeWait) : escapeWait_(escapeWait) {}

    // Bytes read at time `now`.
    void feed(std::string_view bytes, Nanos now, std::vector<Keystroke>& keys);
    // Nothing more has come by `now`: settles what waits when its time is up.
    void expire(Nanos now, std::vector<Keystroke>& keys);
    // The input has ended: settles what waits at once.
    void finish(std::vector<Keystroke>& keys);
    // When expire() has something to settle; -1 when nothing waits.
    Nanos deadline() const;

private:
    enum class State { Ground, Escape, Csi, Ss3, LinuxFunction, Utf8 };

    void take(unsigned char b, std::vector<Keystroke>& keys);
    void ground(unsigned char b, std::vector<Keystroke>& keys);
    void escape(unsigned char b, std::vector<Keystroke>& keys);
    void sequence(unsigned char b, std::vector<Keystroke>& keys);
    void utf8(unsigned char b, std::vector<Keystroke>& keys);
    void settle(std::vector<Keystroke>& keys);
    static void emit(Keystroke k, std::vector<Keystroke>& keys);

    Nanos escapeWait_;
    State state_ = State::Ground;
    Nanos escapeAt_ = 0;
    std::string params_;  // parameter and intermediate bytes of a CSI or SS3
    bool overlong_ = false;
    char32_t codePoint_ = 0;
    int continuations_ = 0;
};

}  // namespace display
