#pragma once
// What a run will do, worked out before anything changes: which records
// stay and where, and what becomes of each mail file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "packer/game/player_record.h"
#include "packer/mail/letters_seen.h"
#include "platform/dos/dos.h"

enum class MailAction : std::uint8_t {
    Move,      // to newSlot's name
    Hold,      // a dropped slot's mail: held in the run's folder, deleted once the run is committed
    SetAside,  // can go neither where it belongs nor be deleted: into the run's folder for good
};

// Where a plan's texts hold none, and the spelling that is the slot's usual mail name.
inline constexpr std::uint32_t kNoText = 0xFFFFFFFFu;
inline constexpr std::uint32_t kUsualSpelling = 0xFFFFFFFEu;

// One mail file's way, kept small: a large directory has one for every player.
struct PlannedMail {
    std::int16_t oldSlot = 0;
    std::int16_t newSlot = -1;  // -1 for a dropped slot
    MailAction action = MailAction::Move;
    bool byRename = false;  // Move: the bytes are already in the text copy's form
    // Where the plan's texts hold the spelling found in the data directory,
    // and what the operator is told of it.
    std::uint32_t spelling = kUsualSpelling;
    std::uint32_t why = kNoText;
};

struct WorkPlan {
    std::int64_t records = 0;
    std::int64_t kept = 0;
    std::vector<std::int16_t> newSlots;  // by old slot; -1 for a dropped one
    std::vector<PlannedMail> mail;       // by old slot; only mail files that move, are held or set aside
    std::string texts;                   // the spellings that are not the usual ones, and every why
    std::string caseReference;           // whose case style new names take
    // The reason the run must not start (a mail file that could neither move
    // nor be deleted nor set aside: the refusal with exit code 13), naming the file.
    std::optional<std::string> refusal;
    std::string refused;  // the file the refusal names, where it names one
    std::optional<std::int32_t> marriedSlot;     // as read from "MARRAGE.DAT", when it holds one
    std::optional<std::int32_t> newMarriedSlot;  // as the run would write it
    // The letters under the numbers the run changes, from the plan's one
    // listing; empty where the directory could not be listed.
    std::vector<SeenLetter> seen;

    // The mail file as spelt in the data directory.
    std::string spelling(const PlannedMail& mail) const;
    // Move: the name it gets, in the case style asked for.
    std::string newName(const PlannedMail& mail) const;
    // SetAside: what the operator is told; empty for the others.
    std::string why(const PlannedMail& mail) const;
    // One more mail file, its texts kept.
    PlannedMail& add(PlannedMail mail, std::string_view spelling, std::string_view why = {});
    // The number "MARRAGE.DAT" holds, and where the new slots put it: -1 for
    // a dropped record or a number that names none, a negative one as it was.
    void followMarriage(std::optional<std::int32_t> slot);
};

// Reads the records of playerName (recordCount of them) and looks at each
// mail file, changing nothing. An error when the records or the directory
// can't be read.
dos::Result<WorkPlan> planWork(const std::string& playerName, std::int64_t recordCount,
                               std::optional<std::int32_t> marriedSlot, std::string_view caseReference);

// The same from the slots one read of the player file found deleted, by
// slot, without reading the mail files (byRename stays false): for a run,
// which has read the player file for its checksum already and reads each
// letter once, where it lies, before the first wave.
WorkPlan planSlots(const DeletedSlots& deleted, std::optional<std::int32_t> marriedSlot,
                   std::string_view caseReference);
