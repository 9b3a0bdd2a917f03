#pragma once
// What an interrupted or failed run left on disk, told by content: the
// journal may say more or less than got to the disk, so the files decide.

#include <optional>
#include <string>
#include <string_view>

#include "packer/journal/journal.h"
#include "packer/recovery/temp_access.h"

// A file that holds the journaled original player data outside "PLAYER.DAT".
struct OriginalCopy {
    std::string path;
    // It may be renamed or deleted: it is the journaled temporary file, with
    // the journaled identity, where the recovery may change its folder
    // (TempAccess::Change). Any other file is only ever read.
    bool ours = false;
};

struct DiskState {
    bool inCopy = false;  // the data directory is not the one the journal was begun in
    TempAccess tempAccess = TempAccess::Change;  // what may be done where the journaled temporary path lies
    bool playerIsOriginal = false;
    bool playerIsPacked = false;
    std::optional<OriginalCopy> original;  // the best place holding the original, ours first
};

// Looks at "PLAYER.DAT" (spelt playerName), the journaled temporary path
// unless its folder is unusable or linked, and the run's temporary places:
// "PLTMP", the data directory and TMP. A journal of the first format tells
// the original by its identity alone.
// known: what may be done where the temporary path lies, where the caller knows it.
DiskState lookAtDisk(const JournalContents& contents, std::string_view playerName,
                     std::optional<TempAccess> known = std::nullopt);

// Whether the file at path holds the journaled original player data: it has
// the journaled identity, or the original's size and checksum.
bool holdsOriginal(const JournalContents& contents, std::string_view path);
// The same by content alone: what a file outside the run's own places is known by.
bool holdsOriginalContent(const JournalContents& contents, std::string_view path);

// Whether the data directory is another than the one the journal was begun
// in, or can't be told to be the same.
bool inAnotherDirectory(const JournalContents& contents);
