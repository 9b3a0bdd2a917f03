#pragma once
// The married player's slot follows the numbering: the new number goes into
// "MARRAGE.DAT" only while it still holds the old one as the run read it.

#include <cstdint>
#include <optional>

#include "packer/journal/journal.h"

// For a committed journal: writes the new slot if the file is unchanged
// since the run read it. A journal of the first format knows no more than
// the new slot, so it writes only while the run is unfinished (its
// temporary file is still there).
MarriageUpdate saveJournaledMarriage(const JournalContents& contents, bool runUnfinished);

// The number saveJournaledMarriage would write, without writing it; nullopt
// when it would leave the file alone.
std::optional<std::int32_t> journaledSlotToSave(const JournalContents& contents, bool runUnfinished);
