#pragma once
// Before anything else, a run that finds the journal of one that was cut
// off finishes it (it had put the new player file on disk) or undoes it.

#include <optional>

// nullopt to go on with the run, what was recovered being diagnosed; else
// the exit code of the failure that stops it before anything changes.
std::optional<int> recoverInterruptedRun();
