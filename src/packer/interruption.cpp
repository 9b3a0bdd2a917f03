#include "packer/interruption.h"

#include "platform/display/signals.h"

void holdTerminationSignals() { display::enterCriticalPart(); }

bool stopRequested() { return display::deferredSignal() != 0; }

void releaseTerminationSignals() {
    if (!stopRequested()) display::leaveCriticalPart();
}

void endByHeldSignal() { display::leaveCriticalPart(); }
