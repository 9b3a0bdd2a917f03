#include "platform/display/display.h"
#include "platform/display/fd.h"
#include "platform/display/headless.h"
#include "platform/display/signals.h"
#include "platform/display/terminal.h"
#include "platform/pc/machine.h"

namespace display {

std::unique_ptr<pc::Display> makeDisplay(Kind kind, pc::Machine& machine) {
    if (kind == Kind::Dump) return makeDumpDisplay(machine);
    if (kind == Kind::Terminal) {
        if (auto terminal = makeTerminalDisplay(machine, capabilitiesOf(currentEnvironment()))) return terminal;
    }
    return makeHeadlessDisplay(machine);
}

void install() {
    openStandardDescriptors();
    installSignalHandlers();
    pc::machine().setDisplayFactory([](pc::Machine& machine) {
        return makeDisplay(chooseKind(currentEnvironment(), currentFacts()), machine);
    });
}

void finish() { pc::machine().finishDisplay(); }

}  // namespace display
