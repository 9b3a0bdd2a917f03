#pragma once
// "PLAYER.DAT" as a run finds it before anything changes: one plain file of
// whole records. The run and a check test it alike.

#include <cstdint>
#include <optional>
#include <string>

#include "packer/checksum.h"
#include "packer/failures.h"
#include "packer/journal.h"
#include "packer/player_record.h"

struct ExaminedPlayerFile {
    // The failure that stops a run before its window opens; why, for the operator.
    std::optional<Failure> failure;
    std::optional<std::string> why;
    std::string spelling = "PLAYER.DAT";  // as found in the directory
    FileIdentity identity;
    std::int64_t recordCount = 0;
    std::uint32_t checksum = kCrcStart;  // of its whole content
    DeletedSlots deleted;                // read in the same pass as the checksum
    bool readOnly = false;               // DOS would not let a run move it aside
};

// Reads the file once, changing nothing.
ExaminedPlayerFile examinePlayerFile();
