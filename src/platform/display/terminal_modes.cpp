/*
 * Switches a terminal's modes on while keeping ready what switches them off. Each addition to the
 * undo list or the saved settings is published at once as the plan for the signal handlers.
 * restore() or abandon() ends the object's work by setting done_, after which resume() fails and a
 * further restore(), such as the destructor's, does nothing.
 */
#include "platform/display/terminal_modes.h"

#include "platform/display/terminal_restore.h"
#include "platform/display/transcript.h"

namespace display {

bool TerminalModes::enter(std::string_view on, std::string_view off) {
    on_.emplace_back(on);
    // Published before the write, so a signal that comes in between already finds the way back.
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

bool TerminalModes::enterRaw() {
    termios saved{};
    if (tcgetattr(tty_, &saved) != 0) return false;
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    // A read waits for at least one byte, with no timer.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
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
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) bytes += *it;
    return bytes;
}

void TerminalModes::publish() const {
    armTerminalRestore(tty_, undoBytes(), settings_ ? &*settings_ : nullptr);
}

bool TerminalModes::restore() {
    if (done_) return true;
    done_ = true;
    disarmTerminalRestore();
    const bool written = writeAll(tty_, undoBytes());
    // TCSADRAIN lets the undo bytes go out before the settings change.
    if (settings_) tcsetattr(tty_, TCSADRAIN, &*settings_);
    return written;
}

void TerminalModes::abandon() {
    done_ = true;
    disarmTerminalRestore();
}

}  // namespace display
