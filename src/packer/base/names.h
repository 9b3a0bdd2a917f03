#pragma once
// Every name the run gives or looks for in the data directory, the game's
// and its own, in one place.

#include <cstdint>
#include <string>
#include <string_view>

// The data directory (the current one) as a prefix of the names in it, and
// as a folder to lock, spelt so that a diagnostic can name it.
inline constexpr const char* kDataDirectory = "";
inline constexpr const char* kDataFolder = ".";

// The game's files.
inline constexpr const char* kPlayerFile = "PLAYER.DAT";
inline constexpr const char* kMarriageFile = "MARRAGE.DAT";

// The run's own: the journal and its rewrite, the marriage written beside,
// the original copied in by a recovery, the packed player file written
// beside the original, and the temporary name's parts.
inline constexpr const char* kJournalName = "DVPACK.JNL";
inline constexpr const char* kRewrittenJournalName = "DVPACK.NEW";
inline constexpr const char* kNewMarriageFile = "MARRAGE.NEW";
inline constexpr const char* kPlayerSideName = "PLAYER.NEW";
inline constexpr const char* kPackedName = "PLAYER.PAK";
inline constexpr const char* kTempDirectory = "PLTMP";
inline constexpr const char* kTempPrefix = "RCTP";
inline constexpr std::string_view kTempSuffix = ".$$$";

// Where mail that must leave its name goes: "DVPACK.OLD", a folder per run,
// and in it "HELD" for the files deleted once the run is committed.
inline constexpr const char* kSetAsideFolder = "DVPACK.OLD";
inline constexpr const char* kHeldFolder = "HELD";
// In the run's folder: the text copies made whole before they go under their numbers.
inline constexpr const char* kCopyFolder = "COPY";
// A run's backup: the note in its folder on how to put it back, written beside first.
inline constexpr const char* kRestoreNote = "RESTORE.TXT";
inline constexpr const char* kRestoreNoteSide = "RESTORE.NEW";

// A slot's mail file, "MAIL%d.DAT", in capitals or in small letters.
std::string mailName(std::int32_t slot, bool smallLetters = false);
// The slot whose mail file name is, in any case, with the number spelt as
// mailName spells it; -1 for any other name.
std::int32_t mailSlotOf(std::string_view name);
