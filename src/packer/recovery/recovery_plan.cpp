/*
 * Turns a found journal and the state of the disk into an ordered list of recovery steps, changing
 * no file itself. The outcome is decided first: an undo takes its list from undoSteps, while a
 * committed run gets its marriage step and then its backup or clean-up steps. Unless the outcome
 * is Stop, the plan ends with the journal's removal, so a recovery cut short before that finds the
 * journal again and plans afresh from what the disk then holds. stepText words the same steps for
 * a person.
 */
#include "packer/recovery/recovery_plan.h"

#include "packer/base/names.h"
#include "packer/recovery/backup.h"
#include "packer/recovery/marriage_update.h"
#include "packer/recovery/temp_access.h"

namespace {

using Kind = RecoveryStepKind;

// False for an original found under another path or not marked ours, so neither is planned for
// deletion or for a move into the backup.
bool tempFileThere(const JournalContents& contents, const DiskState& disk) {
    return disk.original && disk.original->ours && disk.original->path == contents.tempName;
}

// With nothing dropped the new file holds the same bytes: the journaled
// file still goes back, so the directory is as it was.
std::optional<RecoveryStep> originalBack(const JournalContents& contents, const DiskState& disk) {
    const std::optional<OriginalCopy>& original = disk.original;
    // The path test matters when the player file already is the original: a copy of ours under
    // tempName still goes back, while one of ours under another path gives no step.
    if (original && original->ours && (!disk.playerIsOriginal || original->path == contents.tempName)) {
        return RecoveryStep{Kind::PutOriginalBack, original->path, {}};
    }
    if (disk.playerIsOriginal) return std::nullopt;
    // Here the player file isn't the original and the copy found isn't ours, so it is to be read
    // and not renamed away.
    if (original) return RecoveryStep{Kind::CopyOriginalIn, original->path, {}};
    // planRecovery doesn't get this far, as it decides Undo only when the player file is the
    // original or a copy was found; a direct call of undoSteps can.
    return RecoveryStep{Kind::OriginalNowhere, contents.tempName, {}};
}

// The new player file is on disk and the marriage saved: what is left is
// the held mail and the temporary file if it is still ours. A backup keeps
// both, and its note is written last.
void finishSteps(const JournalContents& contents, const RecoveryPlan& plan, std::vector<RecoveryStep>& steps) {
    if (keepsBackup(contents)) {
        if (plan.unfinished) steps.push_back({Kind::BackUpOriginal, contents.tempName, {}});
        steps.push_back({Kind::WriteRestoreNote, {}, {}});
        return;
    }
    steps.push_back({Kind::DropHeldMail, {}, {}});
    // Comes after the mail because the file's presence is what marks the run unfinished: a
    // recovery cut off before this step can still tell.
    if (plan.unfinished) steps.push_back({Kind::DeleteTempFile, contents.tempName, {}});
}

}  // namespace

std::vector<RecoveryStep> undoSteps(const JournalContents& contents, const DiskState& disk) {
    std::vector<RecoveryStep> steps;
    if (!contents.packedName.empty()) steps.push_back({Kind::DeletePackedFile, contents.packedName, {}});
    if (const std::optional<RecoveryStep> back = originalBack(contents, disk)) steps.push_back(*back);
    steps.push_back({Kind::UndoMail, {}, {}});
    // A folder the recovery may not change keeps the name.
    if (disk.tempAccess == TempAccess::Change) steps.push_back({Kind::DropSecondName, contents.tempName, {}});
    return steps;
}

RecoveryPlan planRecovery(const FoundJournal& found, const std::string& playerName, const DiskState& disk,
                          const std::optional<MarriageFile>& marriage) {
    const JournalContents& contents = *found.contents;
    RecoveryPlan plan{playerName, disk, decideRecovery(contents, disk), false, std::nullopt, {}};
    // Stop leaves the list empty, without even the journal's removal.
    if (plan.decision == RecoveryDecision::Stop) return plan;
    if (plan.decision == RecoveryDecision::Undo) {
        plan.steps = undoSteps(contents, disk);
    } else {
        // A committed run's marriage is saved before anything else.
        plan.unfinished = plan.decision == RecoveryDecision::RollForward && tempFileThere(contents, disk);
        // Needs unfinished to be set first: a journaled marriage without a stamp yields its slot
        // only when that is true.
        plan.savedSlot = journaledSlotToSave(contents, plan.unfinished, marriage);
        if (plan.savedSlot) plan.steps.push_back({Kind::SaveMarriage, {}, plan.savedSlot});
        if (plan.decision == RecoveryDecision::RollForward) finishSteps(contents, plan, plan.steps);
        // For Forget, unfinished is false, so no step touches the temporary file; with a backup
        // the held mail stays as well.
        if (plan.decision == RecoveryDecision::Forget && !keepsBackup(contents)) {
            plan.steps.push_back({Kind::DropHeldMail, {}, {}});
        }
    }
    plan.steps.push_back({Kind::RemoveJournal, found.name, {}});
    return plan;
}

// Hands on the same disk state it decided with, so the plan reaches the same decision that settled
// whether to read the marriage file.
RecoveryPlan planRecovery(const FoundJournal& found, const std::string& playerName) {
    const DiskState disk = lookAtDisk(*found.contents, playerName);
    // An undo leaves the marriage file alone, so it isn't read for one.
    const bool committedKept = decideRecovery(*found.contents, disk) != RecoveryDecision::Undo;
    const std::optional<MarriageFile> marriage =
        committedKept ? marriageToCompare(*found.contents) : std::nullopt;
    return planRecovery(found, playerName, disk, marriage);
}

// A plan from planRecovery holds at most one step of these three kinds, so the first match is the
// answer. CopyOriginalIn isn't among them, as it leaves its source in place.
std::optional<std::string> tempFileTaken(const RecoveryPlan& plan) {
    for (const RecoveryStep& step : plan.steps) {
        if (step.kind == Kind::PutOriginalBack || step.kind == Kind::DeleteTempFile ||
            step.kind == Kind::BackUpOriginal) {
            return step.path;
        }
    }
    return std::nullopt;
}

std::string stepText(const RecoveryStep& step, const std::string& playerName) {
    switch (step.kind) {
    case Kind::DeletePackedFile: return "delete " + step.path + ", where it is there";
    case Kind::PutOriginalBack:
        return "put the original player data back from " + step.path + " as " + playerName +
               ", unless it is one of its names already";
    case Kind::CopyOriginalIn:
        return "copy the original player data from " + step.path + " into " + playerName + ", leaving " + step.path +
               " as it is";
    case Kind::OriginalNowhere: return "stop: the original player data is nowhere";
    case Kind::UndoMail: return "put back every mail file the run moved, held or set aside, the last first";
    case Kind::DropSecondName: return "delete " + step.path + " where it is a second name of " + playerName;
    // The slot must be set; planRecovery adds this step only when it has one. A slot of 7 gives
    // "write 7 into MARRAGE.DAT".
    case Kind::SaveMarriage: return "write " + std::to_string(*step.slot) + " into MARRAGE.DAT";
    case Kind::BackUpOriginal: return "move " + step.path + " into the run's backup folder in DVPACK.OLD";
    case Kind::WriteRestoreNote: return std::string("write the backup's ") + kRestoreNote + " afresh";
    case Kind::DropHeldMail: return "delete the held mail of the dropped slots";
    case Kind::DeleteTempFile: return "delete " + step.path;
    case Kind::RemoveJournal: return "delete " + step.path;
    }
    // Reached only by a value outside the enum, since every kind returns above.
    return "";
}
