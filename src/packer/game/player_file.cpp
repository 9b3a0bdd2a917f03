#include "packer/game/player_file.h"

#include "packer/game/player_record.h"

std::optional<Failure> sizeProblem(std::int64_t size) {
    constexpr auto kRecord = static_cast<std::int64_t>(kRecordBytes);
    if (size < kRecord) return Failure::SmallerThanRecord;
    if (size % kRecord != 0) return Failure::WrongPlayerFileSize;
    // More slots than a signed 16-bit number holds: not the game's file, and
    // the slot numbers of its mail would wrap.
    if (size / kRecord > kMaxRecords) return Failure::WrongPlayerFileSize;
    return std::nullopt;
}

std::string describeSize(std::int64_t size) {
    constexpr auto kRecord = static_cast<std::int64_t>(kRecordBytes);
    const std::string bytes = std::to_string(size) + " bytes ";
    const std::string record = std::to_string(kRecord) + "-byte record";
    if (size < kRecord) return bytes + "is less than one " + record;
    if (size % kRecord != 0) return bytes + "is not a whole number of " + record + "s";
    return std::to_string(size / kRecord) + " records are more than the " + std::to_string(kMaxRecords) +
           " the game can number";
}
