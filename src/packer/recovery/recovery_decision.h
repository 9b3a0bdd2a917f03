#pragma once
// What is to become of an interrupted run, as the disk tells it.

#include "packer/journal/journal.h"
#include "packer/recovery/disk_state.h"

enum class RecoveryDecision {
    RollForward,  // committed, and the packed file is in place
    Undo,         // not committed, or a roll-back had put the original back
    Forget,       // committed, but the game has written the player file since
    Stop,         // the original player data is nowhere
};

RecoveryDecision decideRecovery(const JournalContents& contents, const DiskState& disk);
