/*
 * Brackets the run's changes in one critical part, which releaseTerminationSignals leaves only
 * while no signal is deferred.
 */
#include "packer/base/interruption.h"

#include "platform/process/signals.h"

void holdTerminationSignals() { process::enterCriticalPart(); }

bool stopRequested() { return process::deferredSignal() != 0 || process::leaseBroken(); }

void releaseTerminationSignals() {
    if (process::deferredSignal() == 0) process::leaveCriticalPart();
}

void endByHeldSignal() { process::leaveCriticalPart(); }
