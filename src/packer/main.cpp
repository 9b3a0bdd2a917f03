// dvpack: packs the player file of the game's data directory in the current directory.

#include <cstdio>
#include <optional>
#include <string>

#include "packer/diagnostics.h"
#include "packer/interruption.h"
#include "packer/startup.h"
#include "packer/usage.h"
#include "platform/display/display.h"

int main(int argc, char** argv) {
    // Answered before the display starts or any file is touched.
    if (const std::optional<std::string> text = requestedInformation(argc, argv)) {
        std::fputs(text->c_str(), stdout);
        return 0;
    }
    display::install();
    const int exitCode = packDataDirectory();
    display::finish();
    writeDiagnostics();
    // A termination signal held while the run changed things ends it now, as it asked.
    endByHeldSignal();
    return exitCode;
}
