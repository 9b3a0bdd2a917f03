#pragma once
// One player of "PLAYER.DAT": a fixed-size record, copied whole. A removed
// player leaves a record marked by four bytes, the deleted-slot marker.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kRecordBytes = 236;

// The game numbers its players with signed 16-bit slots: 0 to 32767.
inline constexpr std::int64_t kMaxRecords = 32768;

struct PlayerRecord {
    std::array<std::uint8_t, kRecordBytes> bytes{};
};

// All four marker bytes must match; a record with only some of them is live.
bool isDeletedSlot(const PlayerRecord& record);
