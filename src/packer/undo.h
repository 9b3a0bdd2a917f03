#pragma once
// The one way back: what a journaled run changed, put back as it was before
// it. For a run that can't go on, one stopped by a signal, and the recovery
// of one that was cut off.

#include <string>
#include <string_view>

#include "packer/journal.h"
#include "platform/dos/dos.h"

enum class OriginalAt { PlayerFile, TempFile, Nowhere };

// Where the journaled original player data is now: the file, under either
// name, that has its identity.
OriginalAt findOriginal(const JournalContents& contents, std::string_view playerName);

struct UndoResult {
    bool playersBack = false;  // the original player data is playerName again
    dos::Status status;        // the step that failed, if one did
};

// First the original player data goes back over playerName in one atomic
// replacing rename; only when it is there is every mail move not undone yet
// put back, the last first, each journaled as undone once it is on disk, and
// every held and set-aside file with it; then the folders the run made go.
// Stops at the first step that fails, leaving the journal to tell the rest.
UndoResult undoRun(Journal& journal, const std::string& playerName);
