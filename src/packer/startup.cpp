#include "packer/startup.h"

#include <cerrno>
#include <utility>

#include "console/screen.h"
#include "packer/diagnostics.h"
#include "packer/failures.h"
#include "packer/leftovers.h"
#include "packer/recovery.h"
#include "packer/report.h"
#include "packer/run.h"

namespace {

// Named so for the diagnostic; the same directory as "", the run's own.
constexpr const char* kDataDirectory = ".";

int stopBeforeRun(Failure failure) {
    const FailureRow& row = failureRow(failure);
    showError(g_screen, row.message, row.number);
    return row.exitCode;
}

}  // namespace

std::optional<dos::DirectoryLock> lockDataDirectory() {
    dos::Result<dos::DirectoryLock> lock = dos::lockDirectory(kDataDirectory, false);
    if (!lock && lock.error().err == EWOULDBLOCK) {
        // Nothing has changed yet: an interrupt here ends the program as it always would.
        tellNow("waiting for another dvpack run in this directory to finish");
        lock = dos::lockDirectory(kDataDirectory, true);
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
    if (!lock) return stopBeforeRun(Failure::CannotOpenPlayerFile);
    if (stopped) return *stopped;
    return packingRun();
}
