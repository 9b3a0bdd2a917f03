#pragma once
// What a run will do, worked out before anything changes: which records
// stay and where, and what becomes of each mail file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "packer/player_record.h"
#include "platform/dos/dos.h"

enum class MailAction {
    Move,      // to newSlot's name
    Hold,      // a dropped slot's mail: held in the run's folder, deleted once the run is committed
    SetAside,  // can go neither where it belongs nor be deleted: into the run's folder for good
};

struct PlannedMail {
    std::int16_t oldSlot = 0;
    std::int16_t newSlot = -1;  // -1 for a dropped slot
    std::string spelling;       // as found in the data directory
    MailAction action = MailAction::Move;
    bool byRename = false;      // Move: the bytes are already in the text copy's form
    std::string why;            // SetAside: what the operator is told
    std::string newName;        // Move: the name it gets, in the case style asked for
};

struct WorkPlan {
    std::int64_t records = 0;
    std::int64_t kept = 0;
    std::vector<std::int16_t> newSlots;  // by old slot; -1 for a dropped one
    std::vector<PlannedMail> mail;       // by old slot; only mail files that move, are held or set aside
    // The reason the run must not start (a mail file that could neither move
    // nor be deleted nor set aside: the refusal with exit code 13), naming the file.
    std::optional<std::string> refusal;
    std::string refused;  // the file the refusal names, where it names one
    std::optional<std::int32_t> marriedSlot;     // as read from "MARRAGE.DAT", when it holds one
    std::optional<std::int32_t> newMarriedSlot;  // as the run would write it
};

// Reads the records of playerName (recordCount of them) and looks at each
// mail file, changing nothing. An error when the records or the directory
// can't be read.
dos::Result<WorkPlan> planWork(const std::string& playerName, std::int64_t recordCount,
                               std::optional<std::int32_t> marriedSlot, std::string_view caseReference);

// The same without reading the mail files: byRename stays false. For a run,
// which reads each file once it holds it.
dos::Result<WorkPlan> planSlots(const std::string& playerName, std::int64_t recordCount,
                                std::optional<std::int32_t> marriedSlot, std::string_view caseReference);

// The same from the slots one read of the player file found deleted, by
// slot: for a run, which has read the file for its checksum already.
WorkPlan planSlots(const DeletedSlots& deleted, std::optional<std::int32_t> marriedSlot,
                   std::string_view caseReference);
