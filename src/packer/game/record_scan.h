#pragma once
// One read of a player file for all that is known of it before a run
// changes anything: its checksum and which of its slots are deleted.

#include <cstdint>
#include <string_view>

#include "packer/base/checksum.h"
#include "packer/game/player_record.h"
#include "platform/dos/dos.h"

struct RecordScan {
    FileCheck check;       // of the whole file, as read
    DeletedSlots deleted;  // of its first recordCount records
};

// Reads the file untranslated to its end. An error when it can't be read,
// or holds fewer than recordCount whole records (ENODATA).
dos::Result<RecordScan> scanRecords(std::string_view path, std::int64_t recordCount);
