#include "packer/recovery/marriage_update.h"

#include "packer/base/names.h"
#include "packer/game/marriage.h"

namespace {

// A copy of the directory gives the file another inode (and, without -a,
// another time): there only its size and bytes can tell it unchanged.
bool unchangedInACopy(const JournaledMarriage& marriage, const MarriageFile& now) {
    return marriage.checksum && now.content && now.content->size == marriage.stamp->size &&
           now.content->checksum == *marriage.checksum;
}

// A directory that can't be told is taken for the run's own: the stamp decides, as it would there.
bool inACopy(const JournalContents& contents) {
    if (!contents.directory) return false;
    const dos::Result<dos::DirectoryId> here = dos::identifyDirectory(kDataDirectory);
    return here && *here != *contents.directory;
}

bool unchangedSince(const JournaledMarriage& marriage, const std::optional<MarriageFile>& now, bool copied) {
    if (!now || !now->stamp || now->whyUnreadable || now->marriedSlot != marriage.oldSlot) return false;
    return *now->stamp == *marriage.stamp || (copied && unchangedInACopy(marriage, *now));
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
    const bool stillOld = marriage.stamp ? unchangedSince(marriage, now, inACopy(contents)) : runUnfinished;
    if (!stillOld) return std::nullopt;
    return marriage.newSlot;
}
