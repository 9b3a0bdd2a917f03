/*
 * Tests in order of precedence: a committed run with its packed file in place rolls forward before
 * any original is considered.
 */
#include "packer/recovery/recovery_decision.h"

RecoveryDecision decideRecovery(const JournalContents& contents, const DiskState& disk) {
    if (contents.committed && disk.playerIsPacked) return RecoveryDecision::RollForward;
    if (disk.playerIsOriginal) return RecoveryDecision::Undo;
    if (contents.committed) return RecoveryDecision::Forget;
    return disk.original ? RecoveryDecision::Undo : RecoveryDecision::Stop;
}
