#pragma once
// "RESTORE.TXT" in a backup's folder: what lies there, and the shell
// commands that put the data directory back as the run found it.

#include <string>

#include "packer/journal/journal_contents.h"

struct BackupPlaces {
    std::string playerName;    // as spelt in the data directory
    std::string original;      // where the original player file lies now; empty when nowhere
    std::string marriageName;  // the old marriage file's name in the folder; empty when none was kept
};

// The note for the committed run contents tells, its letters followed from
// the journaled steps to where they lie now.
std::string restoreNote(const JournalContents& contents, const BackupPlaces& places);
