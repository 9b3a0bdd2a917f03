/*
 * Undoes a run and removes its journal only once that succeeded; a failed removal is reported but
 * still returns true.
 */
#include "packer/roll_back.h"

#include "packer/diagnostics.h"
#include "packer/undo.h"

bool putBack(Journal& journal, const std::string& playerName) {
    const UndoResult undone = undoRun(journal, playerName);
    if (!undone.status) {
        diagnose(undone.status.error());
        return undone.playersBack;
    }
    if (const dos::Status removed = journal.remove(); !removed) diagnose(removed.error());
    return true;
}
