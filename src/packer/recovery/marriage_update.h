#pragma once
// The married player's slot follows the numbering: the new number goes into
// "MARRAGE.DAT" only while it still holds the old one as the run read it.

#include <cstdint>
#include <optional>

#include "packer/game/marriage.h"
#include "packer/journal/journal.h"

// The file as it is now, read only where a committed journal has the
// run's reading of it to compare with.
std::optional<MarriageFile> marriageToCompare(const JournalContents& contents);

// For a committed journal: the new slot to write, if the file (now, from
// marriageToCompare) is unchanged since the run read it; nullopt when it is
// to be left alone. A journal of the first format knows no more than the
// new slot, so it is written only while the run is unfinished (its
// temporary file is still there).
std::optional<std::int32_t> journaledSlotToSave(const JournalContents& contents, bool runUnfinished,
                                                const std::optional<MarriageFile>& now);
