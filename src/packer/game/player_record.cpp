/*
 * Tells a deleted slot by comparing four fixed offsets of its record with the marker's values; the
 * first mismatch makes it live. The offsets must stay below kRecordBytes, as indexing the span
 * isn't checked.
 */
#include "packer/game/player_record.h"

namespace {

struct MarkerByte {
    std::size_t offset;
    std::uint8_t value;
};

constexpr std::array<MarkerByte, 4> kDeletedSlotMarker{{{0, 0x01}, {1, 'X'}, {21, 0x01}, {22, 'X'}}};

}  // namespace

bool isDeletedSlot(const PlayerRecord& record) { return isDeletedSlot(std::span(record.bytes)); }

bool isDeletedSlot(std::span<const std::uint8_t, kRecordBytes> record) {
    for (const MarkerByte& marker : kDeletedSlotMarker) {
        if (record[marker.offset] != marker.value) return false;
    }
    return true;
}
