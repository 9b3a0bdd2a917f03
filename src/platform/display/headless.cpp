#include "platform/display/headless.h"

#include <unistd.h>

#include <optional>

#include "platform/display/key_input.h"
#include "platform/display/pacing.h"
#include "platform/display/recording.h"
#include "platform/display/transcript.h"
#include "platform/display/writer.h"
#include "platform/pc/machine.h"

namespace display {
namespace {

// Keys piped into standard input, read the way a terminal's are. A terminal
// there is not read: without the terminal display the process may be in the
// background, where reading would stop it.
class PipedKeys : public pc::Display {
public:
    explicit PipedKeys(pc::Machine& machine) : machine_(machine) {
        if (isatty(STDIN_FILENO) != 1) input_.emplace(STDIN_FILENO);
    }

    void present(pc::Moment) override { pollKeys(); }
    void pollKeys() override {
        if (input_) input_->poll(machine_.keyboard());
    }
    bool awaitKeys() override {
        while (input_) {
            const KeyInput::Waited waited = input_->wait(machine_.keyboard());
            if (waited != KeyInput::Waited::Interrupted) return waited == KeyInput::Waited::Key;
        }
        return false;
    }

protected:
    pc::Machine& machine_;

private:
    std::optional<KeyInput> input_;
};

// Nothing during the run; the shown page as text at exit.
class HeadlessDisplay final : public PipedKeys {
public:
    using PipedKeys::PipedKeys;
    void finish() override {
        const pc::Video& video = machine_.video();
        writeAll(STDOUT_FILENO, transcript(video.page(video.shownPage())));
    }
};

class DumpDisplay final : public PipedKeys {
public:
    using PipedKeys::PipedKeys;
    void finish() override { writeAll(STDOUT_FILENO, dump(machine_)); }
};

// Paced as the terminal display is, so the frames are those a terminal shows.
class RecordingDisplay final : public PipedKeys {
public:
    using PipedKeys::PipedKeys;
    void present(pc::Moment moment) override {
        PipedKeys::present(moment);
        pc::Timing& timing = machine_.timing();
        if (!pacing_.due(moment, timing.latestRetrace())) return;
        writeAll(STDOUT_FILENO, recordedFrame(pictureOf(machine_), timing.clock().now()));
    }

private:
    Pacing pacing_;
};

}  // namespace

std::unique_ptr<pc::Display> makeHeadlessDisplay(pc::Machine& machine) {
    return std::make_unique<HeadlessDisplay>(machine);
}

std::unique_ptr<pc::Display> makeDumpDisplay(pc::Machine& machine) { return std::make_unique<DumpDisplay>(machine); }

std::unique_ptr<pc::Display> makeRecordingDisplay(pc::Machine& machine) {
    return std::make_unique<RecordingDisplay>(machine);
}

}  // namespace display
