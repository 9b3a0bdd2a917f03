#pragma once
// "MARRAGE.DAT": the slot number of the one married player, as decimal text.

#include <cstdint>
#include <functional>
#include <optional>

#include "packer/base/checksum.h"
#include "platform/dos/dos.h"

// The file as a run read it, so that a later write can tell whether
// anything else has written it since.
struct MarriageStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;

    bool operator==(const MarriageStamp&) const = default;
};

MarriageStamp stampOf(const dos::Entry& entry);

struct MarriageFile {
    std::uint16_t marriageFound = 0;          // 1 once the file was opened for reading
    std::optional<std::int32_t> marriedSlot;  // the number it holds, when it holds one
    // The file is there but can't be read (two spellings, a symbolic link,
    // no permission, a read error): it is left alone and reported, as it
    // would go stale while the slots are renumbered. Holds the reason.
    std::optional<dos::Error> whyUnreadable;
    // Of those, a plain file that could not be opened or read: it may hold
    // a number all the same, which packing would then turn into another player's.
    bool mayHoldNumber = false;
    std::optional<MarriageStamp> stamp;  // once it was found
    // Its bytes, once its number was read and when it is no larger than a
    // number could make it: all that tells it in a copy of the directory.
    std::optional<FileCheck> content;
    bool readOnly = false;               // the run may not write it
};

// What the file holds now, without a word on the screen.
MarriageFile lookAtMarriageFile();

// Replaces the file's content with the number and a line end, atomically
// and on disk; fails when it is read-only, or the new content could not be
// written, put on disk or put in its place.
dos::Status writeMarriageFile(std::int32_t newMarriedSlot);
// Whether a failure of writeMarriageFile left the new number in place all
// the same, its directory entry perhaps not on disk.
bool inPlaceDespite(const dos::Error& failure);

enum class MarriageUpdate {
    Saved,    // the new number is in the file
    Left,     // nothing to write: no marriage, or the file changed since
    Failed,   // the file still holds the old number
};

// Writes newSlot; a failed write whose replace was made all the same
// (only its directory's sync failed) counts as saved, and is diagnosed.
// beforeLookingAgain runs when the write failed, before the file is read
// again to learn whether the number got there.
MarriageUpdate saveNewSlot(std::int32_t newSlot, const std::function<void()>& beforeLookingAgain = {});
