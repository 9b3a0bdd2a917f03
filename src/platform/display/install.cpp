/*
 * Ties the choice of display to the emulated machine: install prepares the process and leaves a
 * factory with the machine, which builds the display when called. The factory reads the
 * environment and facts afresh, so it doesn't reuse the kind that install worked out for the
 * clock.
 */
#include "platform/display/display.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/display/fd.h"
#include "platform/display/headless.h"
#include "platform/display/terminal.h"
#include "platform/display/terminal_restore.h"
#include "platform/pc/machine.h"
#include "platform/process/signals.h"

namespace display {

std::unique_ptr<pc::Display> makeDisplay(Kind kind, pc::Machine& machine, SignalKeys keys) {
    if (kind == Kind::Dump) return makeDumpDisplay(machine);
    if (kind == Kind::Record) return makeRecordingDisplay(machine);
    if (kind == Kind::Terminal) {
        const Environment env = currentEnvironment();
        // A null result falls through to the headless display.
        if (auto terminal = makeTerminalDisplay(machine, capabilitiesOf(env, termInfoOf(env.term)), keys)) return terminal;
    }
    return makeHeadlessDisplay(machine);
}

pc::ClockKind clockFor(const Settings& settings, bool clockSet, pc::ClockKind setClock, Kind kind) {
    if (clockSet) return setClock;
    const bool watched = kind == Kind::Terminal;
    return settings.virtualClockUnwatched && !watched ? pc::ClockKind::Virtual : pc::ClockKind::Real;
}

void install(const Settings& settings) {
    openStandardDescriptors();
    process::installSignalHandlers();
    process::setDyingHook(emergencyRestore);
    for (const std::string& line : unknownSettings(currentEnvironment())) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
    }
    if (settings.virtualClockUnwatched && !pc::clockChosenByEnvironment()) {
        const Kind kind = chooseKind(currentEnvironment(), currentFacts());
        // The environment names no clock on this path, so clockFor gets false and ignores the Real
        // passed with it.
        pc::machine().startClock(clockFor(settings, false, pc::ClockKind::Real, kind));
    }
    // The keys are copied into the factory because settings may be a temporary, gone by the time
    // it runs.
    pc::machine().setDisplayFactory([keys = settings.signalKeys](pc::Machine& machine) {
        return makeDisplay(chooseKind(currentEnvironment(), currentFacts()), machine, keys);
    });
}

bool keysCanCome() {
    // A pipe, a file or /dev/null on standard input counts; a terminal there counts only with the
    // terminal display, since the other displays don't read it.
    return chooseKind(currentEnvironment(), currentFacts()) == Kind::Terminal || isatty(STDIN_FILENO) != 1;
}

void finish() { pc::machine().finishDisplay(); }

}  // namespace display
