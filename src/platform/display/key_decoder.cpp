#include "platform/display/key_decoder.h"

#include <algorithm>

#include "platform/display/cp437.h"

namespace display {
namespace {

// Longer parameter strings than any key sends are not keys.
constexpr std::size_t kMaxParams = 16;

bool isFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool isParameterOrIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x3F; }

// A minute is more than any link needs; longer values are taken as a minute.
constexpr long kMaxEscapeMillis = 60'000;
constexpr Nanos kNanosPerMilli = 1'000'000;

}  // namespace

Nanos escapeWaitOf(const char* escDelay) {
    if (escDelay == nullptr || *escDelay == '\0') return KeyDecoder::kDefaultEscapeWait;
    long millis = 0;
    for (const char* p = escDelay; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return KeyDecoder::kDefaultEscapeWait;
        millis = std::min(kMaxEscapeMillis, millis * 10 + (*p - '0'));
    }
    return millis * kNanosPerMilli;
}

void KeyDecoder::feed(std::string_view bytes, Nanos now, std::vector<Keystroke>& keys) {
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1B) escapeAt_ = now;
        take(b, keys);
    }
}

void KeyDecoder::expire(Nanos now, std::vector<Keystroke>& keys) {
    if (deadline() >= 0 && now >= deadline()) settle(keys);
}

void KeyDecoder::finish(std::vector<Keystroke>& keys) { settle(keys); }

KeyDecoder::Nanos KeyDecoder::deadline() const {
    return state_ == State::Ground || state_ == State::Utf8 ? -1 : escapeAt_ + escapeWait_;
}

// What waits when nothing more comes: an Escape alone is the Escape key and
// "ESC O" is Alt-O; anything else unfinished is dropped.
void KeyDecoder::settle(std::vector<Keystroke>& keys) {
    if (state_ == State::Escape) emit(kEscapeKey, keys);
    if (state_ == State::Ss3 && params_.empty()) emit(altKey('O'), keys);
    state_ = State::Ground;
    params_.clear();
    overlong_ = false;
}

void KeyDecoder::emit(Keystroke k, std::vector<Keystroke>& keys) {
    if (k != 0) keys.push_back(k);
}

void KeyDecoder::take(unsigned char b, std::vector<Keystroke>& keys) {
    switch (state_) {
    case State::Ground: ground(b, keys); break;
    case State::Escape: escape(b, keys); break;
    case State::Csi:
    case State::Ss3:
    case State::LinuxFunction: sequence(b, keys); break;
    case State::Utf8: utf8(b, keys); break;
    }
}

void KeyDecoder::ground(unsigned char b, std::vector<Keystroke>& keys) {
    if (b == 0x1B) {
        state_ = State::Escape;
    } else if (b >= 0xC2 && b <= 0xF4) {
        continuations_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        codePoint_ = b & (0x3F >> continuations_);
        state_ = State::Utf8;
    } else if (b < 0x80) {
        emit(plainKey(b), keys);
    }
}

void KeyDecoder::escape(unsigned char b, std::vector<Keystroke>& keys) {
    state_ = State::Ground;
    if (b == '[') {
        state_ = State::Csi;
    } else if (b == 'O') {
        state_ = State::Ss3;
    } else if (b == 0x1B) {
        // Escape pressed twice: the first is a key of its own.
        emit(kEscapeKey, keys);
        state_ = State::Escape;
    } else {
        emit(altKey(b), keys);
    }
}

// Inside "ESC [" or "ESC O": parameters up to the final byte. A control byte
// breaks the sequence off and counts as itself; so does a new Escape.
void KeyDecoder::sequence(unsigned char b, std::vector<Keystroke>& keys) {
    if (state_ == State::Csi && b == '[' && params_.empty()) {
        state_ = State::LinuxFunction;
        return;
    }
    if (state_ != State::LinuxFunction && isParameterOrIntermediate(b)) {
        if (params_.size() < kMaxParams) params_ += static_cast<char>(b);
        else overlong_ = true;
        return;
    }
    const State was = state_;
    const bool overlong = overlong_;
    const std::string params = std::move(params_);
    params_.clear();
    overlong_ = false;
    state_ = State::Ground;
    if (!isFinal(b)) {
        ground(b, keys);
        return;
    }
    if (overlong) return;
    const char final = static_cast<char>(b);
    if (was == State::Csi) emit(csiKey(params, final), keys);
    if (was == State::Ss3) emit(ss3Key(params, final), keys);
    if (was == State::LinuxFunction) emit(linuxFunctionKey(final), keys);
}

// A character beyond ASCII: its CP437 code with no scan code, as the PC gives
// characters typed by their code; dropped where CP437 has none.
void KeyDecoder::utf8(unsigned char b, std::vector<Keystroke>& keys) {
    if ((b & 0xC0) != 0x80) {
        state_ = State::Ground;
        ground(b, keys);
        return;
    }
    codePoint_ = codePoint_ << 6 | (b & 0x3F);
    if (--continuations_ > 0) return;
    state_ = State::Ground;
    const int code = codePoint_ >= 0x80 ? unicodeToCp437(codePoint_) : -1;
    if (code > 0) emit(static_cast<Keystroke>(code), keys);
}

}  // namespace display
