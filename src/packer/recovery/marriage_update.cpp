#include "packer/recovery/marriage_update.h"

namespace {

bool unchangedSince(const JournaledMarriage& marriage, const std::optional<MarriageFile>& now) {
    return now && now->stamp && !now->whyUnreadable && *now->stamp == *marriage.stamp &&
           now->marriedSlot == marriage.oldSlot;
}

}  // namespace

std::optional<MarriageFile> marriageToCompare(const JournalContents& contents) {
    if (!contents.committed || !contents.marriage || !contents.marriage->stamp) return std::nullopt;
    return lookAtMarriageFile();
}

std::optional<std::int32_t> journaledSlotToSave(const JournalContents& contents, bool runUnfinished,
                                                const std::optional<MarriageFile>& now) {
    if (!contents.marriage) return std::nullopt;
    const JournaledMarriage& marriage = *contents.marriage;
    const bool stillOld = marriage.stamp ? unchangedSince(marriage, now) : runUnfinished;
    if (!stillOld) return std::nullopt;
    return marriage.newSlot;
}
