/*
 * Decides whether a journaled marriage number still needs writing, then writes it and sorts the
 * outcome. The decision is apart from the write, so it can be asked for without changing the disk.
 */
#include "packer/marriage_update.h"

#include "packer/diagnostics.h"
#include "packer/marriage.h"

namespace {

// Needs marriage.stamp to be set; journaledSlotToSave tests that before it calls.
bool unchangedSince(const JournaledMarriage& marriage) {
    const MarriageFile now = lookAtMarriageFile();
    // The number is compared besides the stamp: a rewrite from 12 to 34 keeps the size, and could
    // keep inode and time as well.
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

std::optional<std::int32_t> journaledSlotToSave(const JournalContents& contents, bool runUnfinished) {
    if (!contents.marriage) return std::nullopt;
    const JournaledMarriage& marriage = *contents.marriage;
    const bool stillOld = marriage.stamp ? unchangedSince(marriage) : runUnfinished;
    if (!stillOld) return std::nullopt;
    return marriage.newSlot;
}

MarriageUpdate saveJournaledMarriage(const JournalContents& contents, bool runUnfinished) {
    const std::optional<std::int32_t> slot = journaledSlotToSave(contents, runUnfinished);
    if (!slot) return MarriageUpdate::Left;
    return saveNewSlot(*slot);
}
