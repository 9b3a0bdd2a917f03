#include "packer/base/interruption.h"

#include "platform/process/signals.h"

void holdTerminationSignals() { process::enterCriticalPart(); }

bool stopRequested() { return process::deferredSignal() != 0; }

void releaseTerminationSignals() {
    if (!stopRequested()) process::leaveCriticalPart();
}

void endByHeldSignal() { process::leaveCriticalPart(); }
