#pragma once
// What the recovery of an interrupted run will do, decided once from its
// journal, the disk and the marriage file: the recovery takes these steps
// and no others, and --check prints them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packer/game/marriage.h"
#include "packer/journal/journal.h"
#include "packer/recovery/disk_state.h"
#include "packer/recovery/recovery_decision.h"

enum class RecoveryStepKind {
    DeletePackedFile,   // path: the packed file written beside, where it is there
    PutOriginalBack,    // path: renamed over the player file, unless it is one of its names already
    CopyOriginalIn,     // path: another directory's file, only read
    OriginalNowhere,    // the undo can't go on: nothing holds the original
    UndoMail,           // every mail step not undone yet, the last first
    DropSecondName,     // path: the temporary name, where it is a second name of the player file
    SaveMarriage,       // slot: written into "MARRAGE.DAT"
    BackUpOriginal,     // path: the temporary file, moved into the run's backup folder
    WriteRestoreNote,   // the backup's note, written afresh
    DropHeldMail,       // the held files of the dropped slots' mail
    DeleteTempFile,     // path: the temporary file holding the original
    RemoveJournal,
};

struct RecoveryStep {
    RecoveryStepKind kind;
    std::string path;
    std::optional<std::int32_t> slot;

    bool operator==(const RecoveryStep&) const = default;
};

struct RecoveryPlan {
    std::string playerName;  // as the recovery spells the player file
    DiskState disk;
    RecoveryDecision decision = RecoveryDecision::Stop;
    // A committed run whose temporary file still holds the original: it had
    // not got to its end.
    bool unfinished = false;
    std::optional<std::int32_t> savedSlot;  // the marriage number written first
    std::vector<RecoveryStep> steps;        // in the order they are taken; none for Stop
};

// Decides on the disk state and the marriage file (from marriageToCompare)
// as they were read, once, for a journal that holds contents.
RecoveryPlan planRecovery(const FoundJournal& found, const std::string& playerName, const DiskState& disk,
                          const std::optional<MarriageFile>& marriage);

// Looks at the disk and the marriage file once, and decides.
RecoveryPlan planRecovery(const FoundJournal& found, const std::string& playerName);

// The undo's steps alone, for a recovery and for a run's own roll-back.
std::vector<RecoveryStep> undoSteps(const JournalContents& contents, const DiskState& disk);

// The temporary file the recovery takes away, by a put-back, a removal or
// a move into the backup; a run may take its name afterwards.
std::optional<std::string> tempFileTaken(const RecoveryPlan& plan);

// "delete PLAYER.PAK, where it is there": one step, for a person.
std::string stepText(const RecoveryStep& step, const std::string& playerName);
