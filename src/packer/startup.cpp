#include "packer/startup.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "console/screen.h"
#include "packer/base/diagnostics.h"
#include "packer/base/failures.h"
#include "packer/base/files_in_use.h"
#include "packer/base/names.h"
#include "packer/base/waiting.h"
#include "packer/game/leftovers.h"
#include "packer/recovery/recovery.h"
#include "packer/report/report.h"
#include "packer/run.h"

bool enterDataDirectory(const std::string& operand) {
    const dos::Status entered = dos::enterDirectory(operand);
    if (!entered) tellNow("no data directory " + operand + ": " + std::strerror(entered.error().err));
    return static_cast<bool>(entered);
}

namespace {

// With --wait the lock is asked for again until the deadline, never waited
// for without end; --wait 0 asks once.
dos::Result<dos::DirectoryLock> lockBefore(dos::Result<dos::DirectoryLock> lock) {
    while (!lock && lock.error().err == EWOULDBLOCK && pauseBeforeRetry()) lock = dos::lockDirectory(kDataFolder, false);
    if (!lock && lock.error().err == EWOULDBLOCK) {
        diagnose("another dvpack run still holds this directory after " + std::to_string(*waitLimit()) +
                 " seconds; nothing was changed");
    }
    return lock;
}

// Another process with the game's files open stops the run before the
// recovery or anything else changes them.
std::optional<int> refusedInUse() {
    for (const std::string& warning : othersWorkingHere()) diagnose(warning);
    const std::optional<InUseRefusal> refusal = gameFilesInUse();
    if (!refusal) return std::nullopt;
    diagnose(refusal->why);
    return showFailure(refusal->failure);
}

}  // namespace

std::optional<dos::DirectoryLock> lockDataDirectory() {
    dos::Result<dos::DirectoryLock> lock = dos::lockDirectory(kDataFolder, false);
    if (!lock && lock.error().err == EWOULDBLOCK) {
        // Nothing has changed yet: an interrupt here ends the program as it always would.
        if (waitLimit().value_or(-1) != 0) tellNow("waiting for another dvpack run in this directory to finish");
        lock = waitLimit() ? lockBefore(std::move(lock)) : dos::lockDirectory(kDataFolder, true);
    }
    if (!lock) {
        if (lock.error().err != EWOULDBLOCK) diagnose(lock.error());
        return std::nullopt;
    }
    return std::move(*lock);
}

int packDataDirectory() {
    const std::optional<dos::DirectoryLock> lock = lockDataDirectory();
    if (!lock) {
        warnOfLeftovers();
        return showFailure(Failure::CannotOpenPlayerFile);
    }
    if (const std::optional<int> refused = refusedInUse()) return *refused;
    // An interrupted run is finished or undone first, so its temporary file
    // is not taken for a leftover.
    const std::optional<int> stopped = recoverInterruptedRun();
    // After the lock, so the live file of a run that was waited for is gone.
    warnOfLeftovers();
    if (stopped) return *stopped;
    return packingRun();
}
