#pragma once
// Before anything else, a run that finds the journal of one that was cut
// off finishes it (it had put the new player file on disk) or undoes it.

#include <optional>

// nullopt to go on with the run, what was recovered being diagnosed; else
// the exit code of the failure that stops it before anything changes. Holds
// termination signals while it changes things; one that came ends the
// program after it, instead of a run.
std::optional<int> recoverInterruptedRun();
