#pragma once
// What comes before the packing run: the data directory (the current one)
// taken for this run alone, and a word about what an earlier run left.

#include <optional>
#include <string>

#include "platform/dos/dos.h"

// Makes the directory named on the command line the current one, the data
// directory every later step works in; false, said on standard error, when
// it is no directory that can be opened.
bool enterDataDirectory(const std::string& operand);

// The data directory's exclusive lock, for as long as it is kept. While
// another run holds it, says so on standard error and waits. nullopt, with
// a diagnostic, when the directory can't be opened or locked.
std::optional<dos::DirectoryLock> lockDataDirectory();

// Takes the lock, warns of leftover temporary files, and performs the
// packing run under the lock; the run's exit code. A directory that can't
// be locked stops it before the window opens, with the error line of a
// player file that won't open.
int packDataDirectory();
