#pragma once
// The letters under the numbers a run changes, as one listing of the data
// directory finds them, and the check before the commit that each is as the
// run left it. The game may write mail while the run goes on, by the numbers
// it read before the run: once a letter has moved, a line it appends under
// an old number lands in another player's letter, or in a new file under a
// number another player gets.
//
// The numbers watched are those from the first dropped slot on: every slot
// there is dropped or moves down, so each of its letters leaves its number
// and each new number below the records may get another player's letter.
// What the run expects under such a number at the end:
// - the letter it placed there, and nothing else: by a rename, the file the
//   plan's listing saw under the old name (its device and inode, size and
//   modification time, which a rename keeps) or, where the plan saw none,
//   the one the journal names with its size; by a copy, the file the run
//   made, with the size and change time it had once the run had written it;
// - no file at all where it placed none: every letter the plan found under
//   the number has left it (held, set aside or moved), and one gone before
//   the run came to it was deleted by its own player's number.
// Anything else is "changed by someone else": a second spelling, a file
// where the run left none, a placed letter gone, replaced, or of another
// size or time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packer/base/failures.h"
#include "platform/dos/dos.h"

struct SeenLetter {
    std::string name;  // as spelt
    std::int16_t slot = 0;
    dos::FileId id;
    dos::FileVersion version;
    std::int64_t modified = 0;
};

// What the run left under a number: the letter it placed there. A time not
// known is not compared.
struct LeftLetter {
    std::string name;
    std::int16_t slot = 0;
    dos::FileId id;
    std::uint64_t size = 0;
    std::optional<std::int64_t> changed;   // a copy's, as the run last wrote it
    std::optional<std::int64_t> modified;  // a renamed letter's, as the plan's listing saw it
};

// The first number whose letters a run changes: the first dropped slot, or
// the count of slots where none is dropped.
std::int64_t firstWatchedSlot(const std::vector<std::int16_t>& newSlots);

// Whether name is a letter under a watched number.
bool isWatchedLetter(std::string_view name, std::int64_t first, std::int64_t records);

// A listed entry as a seen letter; name must be a letter's.
SeenLetter seenLetter(const dos::Listed& entry);

// The letters under the numbers from first on, below records, from one listing.
dos::Result<std::vector<SeenLetter>> seeLetters(std::int64_t first, std::int64_t records);

// Where the letters now differ from what the run left, the operator's line
// naming the first that does; nullopt where none does.
std::optional<std::string> letterChangedBySomeoneElse(const std::vector<SeenLetter>& now,
                                                      const std::vector<LeftLetter>& left);

// The check before the commit: the letters listed once and compared; a
// letter changed by someone else, or a listing that fails, puts the run
// back (WriteError), the operator told why.
std::optional<Failure> lettersAsLeft(const std::vector<std::int16_t>& newSlots, const std::vector<LeftLetter>& left);
