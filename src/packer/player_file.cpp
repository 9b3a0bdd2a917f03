#include "packer/player_file.h"

#include "packer/player_record.h"

std::optional<Failure> sizeProblem(std::int64_t size) {
    constexpr auto kRecord = static_cast<std::int64_t>(kRecordBytes);
    if (size < kRecord) return Failure::SmallerThanRecord;
    if (size % kRecord != 0) return Failure::WrongPlayerFileSize;
    // More slots than a signed 16-bit number holds: not the game's file, and
    // the slot numbers of its mail would wrap.
    if (size / kRecord > kMaxRecords) return Failure::WrongPlayerFileSize;
    return std::nullopt;
}
