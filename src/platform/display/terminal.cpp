#include "platform/display/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/display/fd.h"
#include "platform/display/held_stderr.h"
#include "platform/display/key_input.h"
#include "platform/display/link.h"
#include "platform/display/pacing.h"
#include "platform/display/sequences.h"
#include "platform/display/terminal_modes.h"
#include "platform/display/terminal_restore.h"
#include "platform/display/transcript.h"
#include "platform/display/writer.h"
#include "platform/pc/machine.h"
#include "platform/process/signals.h"
#include "platform/process/title.h"

namespace display {
namespace {

// While the terminal is handed back, a wait for a key looks this often
// whether the process has come to the foreground (a continue cuts it short).
constexpr int kForegroundLookMillis = 200;

class TtySink final : public Sink {
public:
    explicit TtySink(int tty) : tty_(tty) {}
    bool write(std::string_view bytes) override { return writeAll(tty_, std::string(bytes)); }

private:
    int tty_;
};

TerminalSize sizeOf(int tty) {
    winsize ws{};
    if (ioctl(tty, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return TerminalSize{};
    return TerminalSize{ws.ws_row, ws.ws_col};
}

class TerminalDisplay final : public pc::Display {
public:
    TerminalDisplay(pc::Machine& machine, Capabilities caps, UniqueFd tty, SignalKeys keys)
        : machine_(machine), caps_(caps), keys_(keys), tty_(std::move(tty)), modes_(tty_.get()), sink_(tty_.get()),
          writer_(caps), size_(sizeOf(tty_.get())), input_(tty_.get()) {
        process::watchTerminal({handBackTerminal, forgetTerminal});
        if (!enterModes()) detach();
        if (caps_.title) process::setTitleHook({takeTitle, this});
    }

    ~TerminalDisplay() override {
        process::setTitleHook({});
        process::unwatchTerminal();
    }

    void present(pc::Moment moment) override {
        if (!follow()) return;
        if (!input_.poll(machine_.keyboard())) {
            detach();
            return;
        }
        const bool resized = process::takeResize();
        if (resized) {
            size_ = sizeOf(tty_.get());
            writer_.invalidate();
        }
        const bool due = pacing_.due(moment, machine_.timing().latestRetrace());
        if (due || resized) flush();
    }

    void pollKeys() override {
        if (link_ == Link::Shown && !input_.poll(machine_.keyboard())) detach();
    }

    // A signal cuts the wait short to let a resize redraw, a hang-up detach,
    // or a continue take the terminal again. The wake-ups are emptied only
    // here, just before present() looks at what the signals noted, so one
    // that comes at any other moment still ends the next wait.
    bool awaitKeys() override {
        while (link_ != Link::Detached) {
            if (link_ == Link::HandedBack) {
                ::poll(nullptr, 0, kForegroundLookMillis);
            } else {
                switch (input_.wait(machine_.keyboard(), process::wakeDescriptor())) {
                case KeyInput::Waited::Key:
                    return true;
                case KeyInput::Waited::Ended:
                    detach();
                    return false;
                case KeyInput::Waited::Interrupted:
                    break;
                }
            }
            process::drainWakes();
            present(pc::Moment::KeyRead);
        }
        return false;
    }

    // A terminal handed back is left as the shell has it; the page's rows
    // still follow the program's end.
    void finish() override {
        if (link_ == Link::HandedBack) modes_.abandon();
        const bool shown = link_ != Link::Detached && modes_.restore();
        if (shown) writeAll(STDOUT_FILENO, colouredTranscript(pictureOf(machine_), caps_));
        stderr_.release();
    }

private:
    // Raw mode, then the screen: the alternate one, or else the main one,
    // cleared at the end.
    bool enterModes() {
        const bool screen = caps_.alternateScreen ? modes_.enterRaw(keys_) && modes_.enter(kAlternateScreenOn, kAlternateScreenOff)
                                                  : modes_.enterRaw(keys_) && modes_.enter("", kHomeAndClear);
        const bool entered = screen && modes_.enter(kAutowrapOff, kAutowrapOn);
        std::string cursorBack;
        if (caps_.cursorVisibility) cursorBack += kCursorShow;
        if (caps_.cursorShapes) cursorBack += cursorShapeReset(caps_);
        modes_.remember(cursorBack);
        modes_.remember(kAttributesReset);
        if (caps_.charset == Charset::Dec) modes_.remember(kTextCharset);
        return entered && (!caps_.title || modes_.enter(kTitleSave, kTitleRestore));
    }

    // Looks at the signals that came; true while the page is on the terminal.
    bool follow() {
        if (link_ == Link::Detached) return false;
        const bool continued = process::takeContinued();
        const bool asks = link_ == Link::HandedBack || continued;
        const Link next = nextLink(link_, process::hangupSeen(), continued, asks && inForeground());
        if (next == Link::Detached) {
            detach();
        } else if (next == Link::Shown && asks) {
            resume();
        } else {
            link_ = next;
        }
        return link_ == Link::Shown;
    }

    bool inForeground() const { return tcgetpgrp(tty_.get()) == getpgrp(); }

    // The terminal was the shell's for a while: every mode again, and the
    // whole page, cursor and palette sent anew.
    void resume() {
        link_ = Link::Shown;
        if (!modes_.resume()) {
            detach();
            return;
        }
        writer_ = Writer(caps_);
        size_ = sizeOf(tty_.get());
        titleSent_.clear();
    }

    // Sent with the page, at most once per retrace as it is.
    static void takeTitle(void* self, std::string_view title) { static_cast<TerminalDisplay*>(self)->title_ = title; }

    void flush() {
        if (!writer_.flush(pictureOf(machine_), size_, sink_)) {
            detach();
            return;
        }
        if (title_ != titleSent_) {
            if (!sink_.write(titleSequence(title_))) {
                detach();
                return;
            }
            titleSent_ = title_;
        }
        if (writer_.paletteTouched() && !paletteRemembered_) {
            modes_.remember(paletteReset(caps_));
            paletteRemembered_ = true;
        }
    }

    // The terminal is gone: the program runs on to its end without a display.
    void detach() {
        link_ = Link::Detached;
        modes_.abandon();
    }

    pc::Machine& machine_;
    Capabilities caps_;
    SignalKeys keys_;
    UniqueFd tty_;
    HeldStderr stderr_;
    TerminalModes modes_;
    TtySink sink_;
    Writer writer_;
    TerminalSize size_;
    KeyInput input_;
    Pacing pacing_;
    Link link_ = Link::Shown;
    bool paletteRemembered_ = false;
    std::string title_;
    std::string titleSent_;
};

}  // namespace

std::unique_ptr<pc::Display> makeTerminalDisplay(pc::Machine& machine, Capabilities caps, SignalKeys keys) {
    UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.valid()) return nullptr;
    return makeTerminalDisplay(machine, caps, std::move(tty), keys);
}

std::unique_ptr<pc::Display> makeTerminalDisplay(pc::Machine& machine, Capabilities caps, UniqueFd tty, SignalKeys keys) {
    return std::make_unique<TerminalDisplay>(machine, caps, std::move(tty), keys);
}

}  // namespace display
