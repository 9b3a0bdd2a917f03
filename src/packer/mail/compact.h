#pragma once
// The record loop: the live records of the temporary file go, in their old
// order, into the new player file; the marked ones are dropped; mail files
// follow their players.

#include <cstdint>
#include <optional>
#include <vector>

#include "packer/base/checksum.h"
#include "packer/game/mail.h"
#include "packer/journal/journal.h"
#include "packer/mail/letters_seen.h"
#include "packer/mail/plan.h"
#include "packer/mail/run_folders.h"
#include "platform/dos/dos.h"

struct CompactResult {
    // A record that could not be read, written or put on disk, a file that
    // did not hold exactly the records counted, a journal that could not be
    // written, or mail that could go neither home nor aside: the run is
    // rolled back with the File Write Error (0100).
    std::optional<dos::Error> recordError;
    // A termination signal came: the loop stopped at a record boundary.
    bool interrupted = false;
    // Mail set aside, each file told on standard error.
    std::uint16_t mailErrorCount = 0;
    std::int64_t keptCount = 0;  // the live records written
    FileCheck packed;            // of the bytes written to the new player file
    FileCheck copied;            // of the records read from the temporary file
    MailCounts mail;
    std::vector<LeftLetter> lettersLeft;  // each letter placed, as the loop left it
};

// source is the temporary file (untranslated, at its first record) holding
// the plan's records, destination the new, empty player file; the plan
// (made of the same records) says where each mail file goes, through
// folders, each step journaled.
// Announces each record and mail move in the status field. When it returns
// neither with an error nor interrupted, the new file, the placed mail and
// their directory entries are on disk.
CompactResult compactRecords(dos::File& source, dos::File& destination, const WorkPlan& plan, RunFolders& folders,
                             Journal& journal);
