#include "packer/marriage_update.h"

#include "packer/diagnostics.h"
#include "packer/marriage.h"

namespace {

bool unchangedSince(const JournaledMarriage& marriage) {
    const MarriageFile now = lookAtMarriageFile();
    return now.stamp && !now.unreadable && *now.stamp == *marriage.stamp && now.marriedSlot == marriage.oldSlot;
}

}  // namespace

MarriageUpdate saveNewSlot(std::int32_t newSlot) {
    const dos::Status saved = writeMarriageFile(newSlot);
    if (saved) return MarriageUpdate::Saved;
    diagnose(saved.error());
    // Only what the disk shows, or a failure that came after the replace, says the number is there.
    if (!inPlaceDespite(saved.error()) && lookAtMarriageFile().marriedSlot != newSlot) return MarriageUpdate::Failed;
    diagnose("MARRAGE.DAT holds the new number, but it may not be on disk yet");
    return MarriageUpdate::Saved;
}

MarriageUpdate saveJournaledMarriage(const JournalContents& contents, bool runUnfinished) {
    if (!contents.marriage) return MarriageUpdate::Left;
    const JournaledMarriage& marriage = *contents.marriage;
    const bool stillOld = marriage.stamp ? unchangedSince(marriage) : runUnfinished;
    if (!stillOld) return MarriageUpdate::Left;
    return saveNewSlot(marriage.newSlot);
}
