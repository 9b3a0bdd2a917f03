#pragma once
// The players' mail files, "MAIL%d.DAT" by slot: text that follows its
// player to a new slot number, and goes with a dropped slot.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packer/base/names.h"
#include "platform/dos/dos.h"

// The mail files a run moved and deleted, for its summary.
struct MailCounts {
    std::uint32_t moved = 0;
    std::uint32_t deleted = 0;
    std::uint32_t setAside = 0;
};

// Copies the rest of source into destination, both text streams, one
// character at a time. The first read or write that fails ends the copy.
dos::Status copyTextStream(dos::File& source, dos::File& destination);

// Each spelling of a name that two or more files have, differing in case.
dos::Result<std::vector<std::string>> twinsOf(const std::string& name);

// What became of one slot's mail.
struct MailOutcome {
    std::vector<std::string> notes;  // for the operator: each file set aside, and why
    bool setAside = false;           // mail that could not go where it belongs: counts for the error line
    bool moved = false;              // the mail is under its new number
    bool held = false;               // a dropped slot's mail, deleted once the run is committed
    // A step failed that leaves mail under a number another player may get:
    // the run can't go on.
    std::optional<dos::Error> fatal;
};
