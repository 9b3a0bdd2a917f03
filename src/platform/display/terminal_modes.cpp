/*
 * Keeps what was sent to switch modes on and what undoes it, beside the terminal settings from
 * before and the raw ones. Each addition to the undo side is published at once, so the signal
 * handler's plan keeps up with what restore() would do. resume() replays the first list in order,
 * but fails once restore() or abandon() has run.
 */
#include "platform/display/terminal_modes.h"

#include <unistd.h>

#include "platform/display/terminal_restore.h"
#include "platform/display/transcript.h"

namespace display {
namespace {

constexpr cc_t kCtrlC = 0x03;
constexpr cc_t kCtrlZ = 0x1a;

}  // namespace

bool TerminalModes::enter(std::string_view on, std::string_view off) {
    on_.emplace_back(on);
    // Published before the bytes go out, so a signal between the two still finds the undo; a
    // failed write leaves it listed.
    remember(off);
    return writeAll(tty_, std::string(on));
}

void TerminalModes::remember(std::string_view off) {
    undo_.emplace_back(off);
    publish();
}

void TerminalModes::rememberSettings(const termios& settings) {
    settings_ = settings;
    publish();
}

// With ISIG on for either key, every other signal character is switched off,
// so Ctrl-\ and the rest still reach the program as keys.
termios rawSettings(const termios& saved, SignalKeys keys) {
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (keys.interrupt || keys.suspend) {
        raw.c_lflag |= ISIG;
        raw.c_cc[VINTR] = keys.interrupt ? kCtrlC : _POSIX_VDISABLE;
        raw.c_cc[VQUIT] = _POSIX_VDISABLE;
        raw.c_cc[VSUSP] = keys.suspend ? kCtrlZ : _POSIX_VDISABLE;
    }
    return raw;
}

bool TerminalModes::enterRaw(SignalKeys keys) {
    termios saved{};
    if (tcgetattr(tty_, &saved) != 0) return false;
    const termios raw = rawSettings(saved, keys);
    // Comes before the switch to raw mode, so a signal during tcsetattr can already put the old
    // settings back.
    rememberSettings(saved);
    raw_ = raw;
    return tcsetattr(tty_, TCSADRAIN, &raw) == 0;
}

bool TerminalModes::resume() {
    if (done_) return false;
    if (raw_ && tcsetattr(tty_, TCSADRAIN, &*raw_) != 0) return false;
    std::string bytes;
    for (const std::string& on : on_) bytes += on;
    return writeAll(tty_, bytes);
}

std::string TerminalModes::undoBytes() const {
    std::string bytes;
    // Newest first: modes entered as A, then B are undone as B, then A.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) bytes += *it;
    return bytes;
}

void TerminalModes::publish() const {
    armTerminalRestore(tty_, undoBytes(), settings_ ? &*settings_ : nullptr);
}

bool TerminalModes::restore() {
    // A second call, such as the destructor's, or one after abandon() sends nothing and still
    // answers true.
    if (done_) return true;
    done_ = true;
    disarmTerminalRestore();
    const bool written = writeAll(tty_, undoBytes());
    if (settings_) tcsetattr(tty_, TCSADRAIN, &*settings_);
    return written;
}

void TerminalModes::abandon() {
    done_ = true;
    disarmTerminalRestore();
}

}  // namespace display
