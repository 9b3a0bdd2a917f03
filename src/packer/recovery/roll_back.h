#pragma once
// Taking back a run that can't go on: the one undo, then the journal goes.

#include <string>

#include "packer/game/temp_name.h"
#include "packer/journal/journal.h"

// Undoes what the journal tells, and deletes the journal once nothing is
// left to undo; a step that fails is diagnosed and the journal kept for the
// next run. True when the original player data is playerName again.
// runsPlace: the temporary name's folder as the run holds it open: the run's
// own, whatever a look at the disk can tell of it now.
bool putBack(Journal& journal, const std::string& playerName, const TempPlace* runsPlace = nullptr);
