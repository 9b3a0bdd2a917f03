#pragma once
// The players' mail files, "MAIL%d.DAT" by slot: text that follows its
// player to a new slot number, and goes with a dropped slot.
//
// No player ever reads another's mail: a file that must leave its number
// and can't go where it belongs is set aside in the run's folder, and one
// to be deleted is held there until the run is committed, so an undo can put
// everything back as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packer/journal.h"
#include "packer/run_folders.h"
#include "platform/dos/dos.h"

std::string mailName(std::int16_t slot);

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

// Holds the mail of a dropped slot, where there is one, until the commit.
// What is no plain file (a directory, a link, a FIFO, case twins) is set
// aside instead.
MailOutcome dropMail(std::int16_t slot, RunFolders& folders, Journal& journal);

// Copies the mail of oldSlot, where there is one, to newSlot, the new file
// named in the case style of caseReference, then holds the old file until
// the commit. Never writes over a file that is already there. The copy is on
// disk before the old file leaves its name; the move is journaled once it
// starts and once it is done or cleaned up. Mail that can't be read or
// copied, or whose new number is taken, is set aside.
MailOutcome moveMail(std::int16_t oldSlot, std::int16_t newSlot, std::string_view caseReference,
                     RunFolders& folders, Journal& journal);
