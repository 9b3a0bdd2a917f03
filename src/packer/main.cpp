// dvpack: packs the player file of the game's data directory, the one named
// or the current one.

#include <cstdio>

#include "packer/base/diagnostics.h"
#include "packer/base/interruption.h"
#include "packer/base/waiting.h"
#include "packer/check/check.h"
#include "packer/report/report.h"
#include "packer/report/summary.h"
#include "packer/report/usage.h"
#include "packer/startup.h"
#include "platform/display/display.h"

int main(int argc, char** argv) {
    // Answered, or refused, before the display starts or any file is touched.
    const Request request = readArguments(argc, argv);
    if (request.kind == Request::Kind::Answer) {
        std::fputs(request.text.c_str(), stdout);
        return 0;
    }
    if (request.kind == Request::Kind::Refuse) {
        tellNow(request.text);
        return kUnknownOptionExitCode;
    }
    // Every step works relative to the current directory: entering the named
    // one through a descriptor opened once makes it the data directory.
    if (request.directory && !enterDataDirectory(*request.directory)) return kUnknownOptionExitCode;
    // A check changes nothing and draws nothing: no display, no terminal modes.
    if (request.check) {
        const int foreseen = checkDataDirectory();
        writeDiagnostics();
        return foreseen;
    }
    setWaitLimit(request.wait);
    // Nobody waits for an animation nobody sees: headless, the virtual clock.
    // Typed Ctrl-C stops the run as SIGINT does, Ctrl-Z suspends it.
    display::install({.virtualClockUnwatched = true, .signalKeys = {.interrupt = true, .suspend = true}});
    const int ran = packDataDirectory();
    const int exitCode = request.unixExitCodes ? unixExitCode(ran, errorLinesShown() > 0) : ran;
    display::finish();
    writeDiagnostics();
    if (!request.quiet) writeSummary();
    // A termination signal held while the run changed things ends it now, as it asked.
    endByHeldSignal();
    return exitCode;
}
