#pragma once
// The journaled file steps of a run (its folders, held and set-aside files)
// taken back by an undo, or finished once the run is committed. What is on
// disk tells which part was done, so either can be repeated after a crash.

#include <string>
#include <vector>

#include "packer/journal/journal.h"
#include "platform/dos/dos.h"

// Puts a held or set-aside file back under its own name (where another file
// has taken the name it stays, and the operator is told), a kept one back in
// its held place, takes a placed file away, or removes a folder the run
// made; nothing to do when the step was never taken. A placed file is known
// by its content: a renamed one by the held file's, a copy by being the
// held file's text copy or the start of it; any other file is left as it is.
// Each step is on disk when it returns, but where group syncs the whole
// file system: then group's commit puts it there.
dos::Status undoFileStep(const FileStep& step, const dos::GroupSync* group = nullptr);

// Where the undo of a Renamed step stands: whether the data directory is
// the one the run worked in (a copy's files have new inodes, so only their
// content tells them), and the run's folder, where a letter goes whose old
// name was taken meanwhile, or a file that may be a letter or a copy.
struct RenameSite {
    bool sameDirectory = true;
    std::string runFolder;
};

// The same for the step at in steps, which knows a held or set-aside file's
// case twins among them (each goes back as spelt, beside the other, or
// where one can't, neither does), and for a copy or a rename the letters
// renamed from its new name: a file there that is one of them stays, and one
// that may be either is set aside in the run's folder under its number there
// and named. A Renamed step is otherwise undone as by undoRename.
dos::Status undoFileStepAt(const FileSteps& steps, std::size_t at, const RenameSite& site,
                           const dos::GroupSync* group = nullptr);

// The run's own folder, as its journal names it; empty when it made none.
std::string runFolderOf(const JournalContents& contents);

// Puts the letter found under the step's new name back under its old one by
// a rename that never replaces, when it is the run's: the same file, or in a
// copy of the directory the same content; anything else is left as it is.
// Where the old name is taken the letter can't stay under a number that is
// another player's again: it goes into the run's folder, and the operator
// is told. On disk as undoFileStep's steps are.
dos::Status undoRename(const FileStep& step, const RenameSite& site, const dos::GroupSync* group = nullptr);

// After the commit: deletes the held files, then removes the folders the run
// made, each once it is empty. Goes on past a failure; for the operator, each
// file or folder that stays and why.
std::vector<std::string> dropHeldFiles(const JournalContents& contents);
