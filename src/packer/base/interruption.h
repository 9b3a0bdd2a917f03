#pragma once
// SIGTERM, SIGINT, SIGQUIT, and SIGHUP while no terminal display was shown,
// while the run changes the data directory: held until it can stop at a safe
// point, never cutting a step half-way.

// From here on a termination signal is held. Nothing read while it is held
// is of unbounded length: the record loop reads one record at a time and
// asks stopRequested between them, a letter larger than any is set aside
// unread, and a recovery reads a file only as far as the size it expects.
void holdTerminationSignals();

// A termination signal came while held, or a lease the run holds broke (a
// game opens a file and waits for it): the run is to stop at its next safe
// point, and without pauses or animations.
bool stopRequested();

// Lets the signals through again, unless one came: that one then ends the
// process only once the display has finished (endByHeldSignal).
void releaseTerminationSignals();

// At the end of the program: the signal held, if any, ends it now.
void endByHeldSignal();
