/*
 * Compares the letters now in the data directory with those the run left there, and refuses the
 * commit on the first difference. The slot map gives the range of numbers to watch, one listing
 * collects the letters in it, and these are matched by slot against the run's own list. The match
 * goes both ways: a listed letter must be one the run left, and a letter it left must be listed.
 */
#include "packer/mail/letters_seen.h"

#include <algorithm>

#include "packer/base/diagnostics.h"
#include "packer/base/names.h"

namespace {

const std::string kPutBack = "; the run is put back so no letter goes to another player";

// The spelling is not compared, only the file's id, its size and whichever times are known.
bool asLeft(const SeenLetter& now, const LeftLetter& left) {
    if (now.id != left.id || now.version.size != left.size) return false;
    if (left.changed && now.version.changed != *left.changed) return false;
    return !left.modified || now.modified == *left.modified;
}

}  // namespace

// -1 marks a dropped slot: {0, 1, -1, 2} gives 2. With no -1 the result is the map's size, so the
// watched range is empty.
std::int64_t firstWatchedSlot(const std::vector<std::int16_t>& newSlots) {
    const auto dropped = std::find(newSlots.begin(), newSlots.end(), std::int16_t{-1});
    return dropped - newSlots.begin();
}

bool isWatchedLetter(std::string_view name, std::int64_t first, std::int64_t records) {
    const std::int32_t slot = mailSlotOf(name);
    return slot >= first && slot < records;
}

SeenLetter seenLetter(const dos::Listed& entry) {
    return SeenLetter{entry.name, static_cast<std::int16_t>(mailSlotOf(entry.name)), entry.id, entry.version,
                      entry.modified};
}

dos::Result<std::vector<SeenLetter>> seeLetters(std::int64_t first, std::int64_t records) {
    const dos::Result<dos::Listing> listing = dos::listWithVersions(
        kDataDirectory, [&](std::string_view name) { return isWatchedLetter(name, first, records); });
    if (!listing) return listing.error();
    std::vector<SeenLetter> letters;
    for (const dos::Listed& entry : listing->entries) letters.push_back(seenLetter(entry));
    return letters;
}

// Each number holds at most the one letter the run placed there.
std::optional<std::string> letterChangedBySomeoneElse(const std::vector<SeenLetter>& now,
                                                      const std::vector<LeftLetter>& left) {
    // One flag for each letter left, so a second file under the same slot is caught even if it
    // looks right.
    std::vector<bool> found(left.size(), false);
    for (const SeenLetter& letter : now) {
        const auto placed = std::find_if(left.begin(), left.end(), [&](const LeftLetter& each) { return each.slot == letter.slot; });
        const auto at = static_cast<std::size_t>(placed - left.begin());
        // The end test must come first: without a match, at equals left.size(), and found[at]
        // would read past the vector.
        if (placed == left.end() || found[at] || !asLeft(letter, *placed)) {
            return letter.name + " was written to during the run" + kPutBack;
        }
        found[at] = true;
    }
    // Every entry of left needs a slot inside the listed range, or it would be reported here as
    // deleted.
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (!found[i]) return left[i].name + " was deleted during the run" + kPutBack;
    }
    return std::nullopt;
}

std::optional<Failure> lettersAsLeft(const std::vector<std::int16_t>& newSlots, const std::vector<LeftLetter>& left) {
    const auto records = std::ssize(newSlots);
    const dos::Result<std::vector<SeenLetter>> now = seeLetters(firstWatchedSlot(newSlots), records);
    // A failed listing proves nothing about the letters, so it stops the commit just as a changed
    // letter does.
    if (!now) {
        diagnose(now.error());
        return Failure::WriteError;
    }
    const std::optional<std::string> changed = letterChangedBySomeoneElse(*now, left);
    if (!changed) return std::nullopt;
    diagnose(*changed);
    return Failure::WriteError;
}
