#include "platform/display/display.h"

#include <unistd.h>

#include "platform/display/fd.h"
#include "platform/display/headless.h"
#include "platform/display/terminal.h"
#include "platform/display/terminal_restore.h"
#include "platform/pc/machine.h"
#include "platform/process/signals.h"

namespace display {

std::unique_ptr<pc::Display> makeDisplay(Kind kind, pc::Machine& machine) {
    if (kind == Kind::Dump) return makeDumpDisplay(machine);
    if (kind == Kind::Record) return makeRecordingDisplay(machine);
    if (kind == Kind::Terminal) {
        const Environment env = currentEnvironment();
        if (auto terminal = makeTerminalDisplay(machine, capabilitiesOf(env, termInfoOf(env.term)))) return terminal;
    }
    return makeHeadlessDisplay(machine);
}

void install() {
    openStandardDescriptors();
    process::installSignalHandlers();
    process::setDyingHook(emergencyRestore);
    pc::machine().setDisplayFactory([](pc::Machine& machine) {
        return makeDisplay(chooseKind(currentEnvironment(), currentFacts()), machine);
    });
}

bool keysCanCome() {
    return chooseKind(currentEnvironment(), currentFacts()) == Kind::Terminal || isatty(STDIN_FILENO) != 1;
}

void finish() { pc::machine().finishDisplay(); }

}  // namespace display
