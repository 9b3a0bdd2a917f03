#include "platform/display/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/display/fd.h"
#include "platform/display/held_stderr.h"
#include "platform/display/key_input.h"
#include "platform/display/sequences.h"
#include "platform/display/signals.h"
#include "platform/display/terminal_modes.h"
#include "platform/display/transcript.h"
#include "platform/display/writer.h"
#include "platform/pc/machine.h"

namespace display {
namespace {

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
    TerminalDisplay(pc::Machine& machine, Capabilities caps, UniqueFd tty)
        : machine_(machine), caps_(caps), tty_(std::move(tty)), modes_(tty_.get()), sink_(tty_.get()),
          writer_(caps), size_(sizeOf(tty_.get())), input_(tty_.get()) {
        watchTerminal();
        const bool entered = modes_.enterRaw() && modes_.enter(kAlternateScreenOn, kAlternateScreenOff) &&
                             modes_.enter(kAutowrapOff, kAutowrapOn);
        modes_.remember(std::string(kCursorShow) + cursorShapeReset(caps_));
        modes_.remember(kAttributesReset);
        if (!entered) detach();
    }

    ~TerminalDisplay() override { unwatchTerminal(); }

    // Every flush waits for a new frame, except before a wait for a key and at
    // exit, where the page must be seen as it stands.
    void present(pc::Moment moment) override {
        if (detached_) return;
        if (hangupSeen()) {
            detach();
            return;
        }
        if (!input_.poll(machine_.keyboard())) {
            detach();
            return;
        }
        const bool resized = takeResize();
        if (resized) {
            size_ = sizeOf(tty_.get());
            writer_.invalidate();
        }
        const std::int64_t frame = machine_.timing().elapsedFrames();
        const bool mustShow = resized || moment == pc::Moment::KeyRead || moment == pc::Moment::Exit;
        if (frame == shownFrame_ && !mustShow) return;
        shownFrame_ = frame;
        flush();
    }

    void pollKeys() override {
        if (!detached_ && !input_.poll(machine_.keyboard())) detach();
    }

    // A signal cuts the wait short to let a resize redraw or a hang-up detach.
    bool awaitKeys() override {
        while (!detached_) {
            switch (input_.wait(machine_.keyboard())) {
            case KeyInput::Waited::Key:
                return true;
            case KeyInput::Waited::Ended:
                detach();
                return false;
            case KeyInput::Waited::Interrupted:
                present(pc::Moment::KeyRead);
                break;
            }
        }
        return false;
    }

    void finish() override {
        if (!detached_ && modes_.restore()) writeAll(STDOUT_FILENO, colouredTranscript(pictureOf(machine_), caps_));
        stderr_.release();
    }

private:
    void flush() {
        if (!writer_.flush(pictureOf(machine_), size_, sink_)) {
            detach();
            return;
        }
        if (writer_.paletteTouched() && !paletteRemembered_) {
            modes_.remember(paletteReset(caps_));
            paletteRemembered_ = true;
        }
    }

    // The terminal is gone: the program runs on to its end without a display.
    void detach() {
        detached_ = true;
        modes_.abandon();
    }

    pc::Machine& machine_;
    Capabilities caps_;
    UniqueFd tty_;
    HeldStderr stderr_;
    TerminalModes modes_;
    TtySink sink_;
    Writer writer_;
    TerminalSize size_;
    KeyInput input_;
    std::int64_t shownFrame_ = -1;
    bool paletteRemembered_ = false;
    bool detached_ = false;
};

}  // namespace

std::unique_ptr<pc::Display> makeTerminalDisplay(pc::Machine& machine, Capabilities caps) {
    UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.valid()) return nullptr;
    return std::make_unique<TerminalDisplay>(machine, caps, std::move(tty));
}

}  // namespace display
