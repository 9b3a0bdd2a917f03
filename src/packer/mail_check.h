#pragma once
// Before the player file moves aside: is there a mail file the run would
// have to move or delete and could neither move, delete nor set aside? The
// DOS rules never rename or delete a read-only file, so such a file would
// stay under a number that another player gets.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/dos.h"

// Reads the records of playerName, which holds recordCount of them. The
// reason the run must not start, naming the file, or nullopt; an error when
// the records can't be read.
dos::Result<std::optional<std::string>> unmovableMail(const std::string& playerName, std::int64_t recordCount);
