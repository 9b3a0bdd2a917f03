#include <unistd.h>

#include "platform/display/headless.h"
#include "platform/display/transcript.h"
#include "platform/pc/machine.h"

namespace display {
namespace {

// Nothing during the run; the shown page as text at exit.
class HeadlessDisplay final : public pc::Display {
public:
    explicit HeadlessDisplay(pc::Machine& machine) : machine_(machine) {}
    void finish() override {
        const pc::Video& video = machine_.video();
        writeAll(STDOUT_FILENO, transcript(video.page(video.shownPage())));
    }

private:
    pc::Machine& machine_;
};

class DumpDisplay final : public pc::Display {
public:
    explicit DumpDisplay(pc::Machine& machine) : machine_(machine) {}
    void finish() override { writeAll(STDOUT_FILENO, dump(machine_)); }

private:
    pc::Machine& machine_;
};

}  // namespace

std::unique_ptr<pc::Display> makeHeadlessDisplay(pc::Machine& machine) {
    return std::make_unique<HeadlessDisplay>(machine);
}

std::unique_ptr<pc::Display> makeDumpDisplay(pc::Machine& machine) { return std::make_unique<DumpDisplay>(machine); }

}  // namespace display
