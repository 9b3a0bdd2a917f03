#pragma once
// "PLAYER.DAT" as a run finds it before anything changes: one plain file of
// whole records. The run and a check test it alike.

#include <cstdint>
#include <optional>
#include <string>

#include "packer/base/checksum.h"
#include "packer/base/failures.h"
#include "packer/game/player_record.h"
#include "platform/dos/dos.h"

// The original "PLAYER.DAT", so it is found after a crash under whichever
// name it has; a file under the temporary name with another identity and
// another content is somebody else's.
struct FileIdentity {
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const dos::Entry& entry);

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
