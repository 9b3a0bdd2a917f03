#include "packer/startup.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "console/screen.h"
#include "packer/base/diagnostics.h"
#include "packer/base/failures.h"
#include "packer/base/names.h"
#include "packer/game/leftovers.h"
#include "packer/recovery/recovery.h"
#include "packer/report/report.h"
#include "packer/run.h"

bool enterDataDirectory(const std::string& operand) {
    const dos::Status entered = dos::enterDirectory(operand);
    if (!entered) tellNow("no data directory " + operand + ": " + std::strerror(entered.error().err));
    return static_cast<bool>(entered);
}

std::optional<dos::DirectoryLock> lockDataDirectory() {
    dos::Result<dos::DirectoryLock> lock = dos::lockDirectory(kDataFolder, false);
    if (!lock && lock.error().err == EWOULDBLOCK) {
        // Nothing has changed yet: an interrupt here ends the program as it always would.
        tellNow("waiting for another dvpack run in this directory to finish");
        lock = dos::lockDirectory(kDataFolder, true);
    }
    if (!lock) {
        diagnose(lock.error());
        return std::nullopt;
    }
    return std::move(*lock);
}

int packDataDirectory() {
    const std::optional<dos::DirectoryLock> lock = lockDataDirectory();
    // An interrupted run is finished or undone first, so its temporary file
    // is not taken for a leftover.
    const std::optional<int> stopped = lock ? recoverInterruptedRun() : std::nullopt;
    // After the lock, so the live file of a run that was waited for is gone.
    warnOfLeftovers();
    if (!lock) return showFailure(Failure::CannotOpenPlayerFile);
    if (stopped) return *stopped;
    return packingRun();
}
