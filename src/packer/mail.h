#pragma once
// The players' mail files, "MAIL%d.DAT" by slot: text that follows its
// player to a new slot number, and goes with a dropped slot.
//
// A mail file is never lost or doubled: a move that fails at any point
// leaves the mail under its old number only, and says why.

#include <cstdint>
#include <string>
#include <string_view>

#include "packer/journal.h"
#include "platform/dos/dos.h"

std::string mailName(std::int16_t slot);

// The mail files a run moved and deleted, for its summary.
struct MailCounts {
    std::uint32_t moved = 0;
    std::uint32_t deleted = 0;
};

// Copies the rest of source into destination, both text streams, one
// character at a time. The first read or write that fails ends the copy.
dos::Status copyTextStream(dos::File& source, dos::File& destination);

// Deletes the mail of a dropped slot, where there is one. Whether the
// deletion succeeds is not examined; only a name that can't be one plain
// file (two spellings, a symbolic link) is left alone and reported. A
// deletion that succeeds is counted.
dos::Status dropMail(std::int16_t slot, MailCounts& counts);

// Moves the mail of oldSlot, where there is one, to newSlot, the new file
// named in the case style of caseReference. Never writes over a file that
// is already there. The copy and its name are on disk before the old file
// is deleted, and the move is journaled once it starts and once it is done
// or cleaned up. Fails, with the mail still under oldSlot alone, when the
// mail is read-only or can't be read, the new file can't be made, written
// or put on disk, the old one can't be deleted afterwards, or the journal
// can't be written. A move that takes the mail away from oldSlot is counted.
dos::Status moveMail(std::int16_t oldSlot, std::int16_t newSlot, std::string_view caseReference, Journal& journal,
                     MailCounts& counts);
