/*
 * Looks at the disk by what the journal tells, has undoSteps choose the steps and undoRun take
 * them, and removes the journal last, since the undo reads and updates it until its end.
 */
#include "packer/recovery/roll_back.h"

#include "packer/base/diagnostics.h"
#include "packer/recovery/disk_state.h"
#include "packer/recovery/recovery_plan.h"
#include "packer/recovery/undo.h"
#include "packer/recovery/whereabouts.h"

bool putBack(Journal& journal, const std::string& playerName, const TempPlace* runsPlace) {
    const std::optional<TempAccess> known = runsPlace != nullptr ? std::optional(TempAccess::Change) : std::nullopt;
    const DiskState disk = lookAtDisk(journal.contents(), playerName, known);
    const UndoResult undone = undoRun(journal, playerName, undoSteps(journal.contents(), disk), runsPlace);
    if (!undone.status) {
        diagnose(undone.status.error());
        tellUnfinished("the roll-back is incomplete", journal.contents(), playerName, journal.name());
        // Can be true despite the failure: undoRun looks for the original data on reaching the
        // mail step, so a letter that can't be put back still leaves the players back.
        return undone.playersBack;
    }
    // Every step has succeeded by here, so a journal that can't be removed is only told of.
    if (const dos::Status removed = journal.remove(); !removed) {
        diagnose(removed.error());
        diagnose(journal.name() + " may stay behind the roll-back; the next run tidies it up");
    }
    return true;
}
