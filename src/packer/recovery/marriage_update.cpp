#include "packer/recovery/marriage_update.h"

#include "packer/game/marriage.h"

namespace {

bool unchangedSince(const JournaledMarriage& marriage) {
    const MarriageFile now = lookAtMarriageFile();
    return now.stamp && !now.whyUnreadable && *now.stamp == *marriage.stamp && now.marriedSlot == marriage.oldSlot;
}

}  // namespace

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
