#pragma once
// The one way back: what a journaled run changed, put back as it was before
// it. For a run that can't go on, one stopped by a signal, and the recovery
// of one that was cut off.

#include <string>
#include <vector>

#include "packer/game/temp_name.h"
#include "packer/journal/journal.h"
#include "packer/recovery/recovery_plan.h"
#include "platform/dos/dos.h"

struct UndoResult {
    bool playersBack = false;  // the original player data is playerName again
    dos::Status status;        // the step that failed, if one did
};

// First the packed file written beside goes. Then the original player data
// goes back over playerName, where that isn't one of its names already: the
// file that holds it by one atomic replacing rename, or, when that file lies
// outside a copied data directory, by a copy of its content, after which the
// journal says where the original is now. Only when it is there is every
// mail move not undone yet put back, the last first, each journaled as
// undone once it is on disk, and every held and set-aside file with it;
// then the folders the run made go, and last the original's temporary
// name, where it is a second name of playerName. Stops at the first step
// that fails, leaving the journal to tell the rest. The steps are those
// undoSteps decided on the disk as it was found; others are not the undo's.
// runsPlace: the temporary name's folder as the run itself holds it open, for its own roll-back.
UndoResult undoRun(Journal& journal, const std::string& playerName, const std::vector<RecoveryStep>& steps,
                   const TempPlace* runsPlace = nullptr);
