#pragma once
// The journaled file steps of a run (its folders, held and set-aside files)
// taken back by an undo, or finished once the run is committed. What is on
// disk tells which part was done, so either can be repeated after a crash.

#include <string>
#include <vector>

#include "packer/journal.h"
#include "platform/dos/dos.h"

// Puts a held or set-aside file back under its own name, a kept one back in
// its held place, takes a placed file away, or removes a folder the run
// made; nothing to do when the step was never taken. A placed file is known
// by its content: a renamed one by the held file's, a copy by being the
// held file's text copy or the start of it; any other file is left as it is.
// Each step is on disk when it returns, but where group syncs the whole
// file system: then group's commit puts it there.
dos::Status undoFileStep(const FileStep& step, const dos::GroupSync* group = nullptr);

// After the commit: deletes the held files, then removes the folders the run
// made, each once it is empty. Goes on past a failure; for the operator, each
// file or folder that stays and why.
std::vector<std::string> dropHeldFiles(const JournalContents& contents);
