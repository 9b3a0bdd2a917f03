#pragma once
// One player of "PLAYER.DAT": a fixed-size record, copied whole. A removed
// player leaves a record marked by four bytes, the deleted-slot marker.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::size_t kRecordBytes = 236;

// The game numbers its players with signed 16-bit slots: 0 to 32767.
inline constexpr std::int64_t kMaxRecords = 32768;

struct PlayerRecord {
    std::array<std::uint8_t, kRecordBytes> bytes{};
};

// All four marker bytes must match; a record with only some of them is live.
bool isDeletedSlot(const PlayerRecord& record);
bool isDeletedSlot(std::span<const std::uint8_t, kRecordBytes> record);

// Whether each slot's record carries the marker, by slot: a bit a slot, so
// a whole player file's worth is kept while its records are not.
using DeletedSlots = std::vector<bool>;
