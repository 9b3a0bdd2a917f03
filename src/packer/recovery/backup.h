#pragma once
// A run with a backup keeps the state it started from in its folder in
// "DVPACK.OLD": the original player file, the old marriage file, the held
// mail (never dropped) and a note on how to put it all back. Each step is
// journaled before it is taken, and can be taken again after a crash; no
// run deletes a backup.

#include <string>

#include "packer/journal/journal.h"
#include "platform/dos/dos.h"

bool keepsBackup(const JournalContents& contents);

// Before the committed marriage number replaces "MARRAGE.DAT", the old file
// gets a second name in the folder, so its content outlives the replace.
// Called only once the number is to be written: a second look could find
// otherwise, and the replace would go ahead unbacked.
dos::Status backUpMarriage(Journal& journal);

// The original player file, under the run's temporary name, moved into the
// folder as playerName, never copied: where the folder lies on another file
// system that fails with EXDEV and the file keeps its temporary name.
dos::Status backUpOriginal(Journal& journal, const std::string& playerName);

// For the operator, where backUpOriginal failed with EXDEV.
std::string originalStaysText(const JournalContents& contents, const std::string& playerName);

// The note, written afresh from what the journal and the folder hold.
dos::Status writeRestoreNote(const JournalContents& contents, const std::string& playerName);
