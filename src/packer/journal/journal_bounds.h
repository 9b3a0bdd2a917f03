#pragma once
// How long a journal's line and the whole journal can be, worked out from
// what a run of the most records writes, so that a journal no run wrote is
// refused before it is read into memory. Each line is its words, a blank
// before each word but the first, then " <8 hex digits>\n".

#include <cstddef>
#include <cstdint>

namespace journal_bounds {

// The widest numbers: 64-bit unsigned (size, device, inode) 20 digits, a
// signed 64-bit time 20 with its sign, a 32-bit checksum 10, a signed 32-bit
// slot 11, a 16-bit slot 6 with its sign.
inline constexpr std::size_t kU64 = 20, kI64 = 20, kCrc = 10, kI32 = 11, kI16 = 6;
inline constexpr std::size_t kLineEnd = 1 + 8 + 1;

// The temporary file's path: TMP, a backslash and "RCTP65534.$$$". The
// kernel passes no environment string longer than 128 KiB, and a word's byte
// is at most three in the line ("%1B").
inline constexpr std::size_t kLongestTempName = 128 * 1024 + 1 + 13;
// A mail name, "MAIL32767.DAT" in any case, and a path in the run's folder,
// "DVPACK.OLD/<stamp>-<n>/HELD/<mail name>": the stamp as strftime fills
// its 32 bytes at most, n an int. Neither needs escaping.
inline constexpr std::size_t kLongestMailName = 13;
inline constexpr std::size_t kLongestFolder = 10 + 1 + 31 + 1 + 10 + 1 + 4;
inline constexpr std::size_t kLongestStepPath = kLongestFolder + 1 + kLongestMailName;

// "begin v2 size checksum device inode dirdevice dirinode temp".
inline constexpr std::size_t kBeginLine =
    5 + 1 + 2 + 1 + kU64 + 1 + kCrc + 4 * (1 + kU64) + 1 + 3 * kLongestTempName + kLineEnd;
// "commit v2 size checksum oldslot newslot device inode size modified marriagechecksum".
inline constexpr std::size_t kCommitLine =
    6 + 1 + 2 + 1 + kU64 + 1 + kCrc + 2 * (1 + kI32) + 3 * (1 + kU64) + 1 + kI64 + 1 + kCrc + kLineEnd;
// "place copy name path size checksum size checksum", and for a copy made
// whole first "copypath device inode birth" (its path as long as a held one's).
inline constexpr std::size_t kPlaceLine = 5 + 1 + 6 + 1 + kLongestMailName + 2 * (1 + kLongestStepPath) +
                                          2 * (1 + kU64 + 1 + kCrc) + 3 * (1 + kU64) + kLineEnd;
// "rename name old size checksum device inode".
inline constexpr std::size_t kRenameLine =
    6 + 2 * (1 + kLongestMailName) + 1 + kU64 + 1 + kCrc + 2 * (1 + kU64) + kLineEnd;
// "hold|aside|keep name path", and "folder path".
inline constexpr std::size_t kMoveInLine = 5 + 1 + kLongestMailName + 1 + kLongestStepPath + kLineEnd;
inline constexpr std::size_t kFolderLine = 6 + 1 + kLongestFolder + kLineEnd;
// The first format's "move|done|failed|undone old new", still read.
inline constexpr std::size_t kSlotsLine = 6 + 2 * (1 + kI16) + kLineEnd;

inline constexpr std::size_t kLongestLine = kBeginLine > kPlaceLine ? kBeginLine : kPlaceLine;
static_assert(kLongestLine >= kCommitLine && kLongestLine >= kRenameLine && kLongestLine >= kMoveInLine);

// A slot's mail is either spelt once, and then at most held, placed (or
// renamed), then kept or set aside when it can't be placed; or it is in
// several spellings, every one set aside: "MAIL<n>.DAT" has seven letters,
// so 128 spellings. An earlier version's journal adds three lines a slot.
inline constexpr std::size_t kTwins = 128;
inline constexpr std::size_t kOneSpelling = kMoveInLine + kPlaceLine + 2 * kMoveInLine;
inline constexpr std::size_t kSlotLines =
    (kTwins * kMoveInLine > kOneSpelling ? kTwins * kMoveInLine : kOneSpelling) + 3 * kSlotsLine;

// The records a player file can hold.
inline constexpr std::size_t kMostSlots = 32768;

// The begin line, the four folders ("DVPACK.OLD", the run's, "HELD", "COPY"), every
// slot's lines, the commit, and the line an undo ends with ("unplaced").
inline constexpr std::uint64_t kLargestJournal =
    kBeginLine + 4 * kFolderLine + std::uint64_t{kMostSlots} * kSlotLines + kCommitLine + (8 + kLineEnd);

}  // namespace journal_bounds
