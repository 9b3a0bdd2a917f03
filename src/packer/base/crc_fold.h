#pragma once
// CRC-32 folded 64 bytes at a time with the processor's carry-less multiply,
// where it has one: the player file's checksum at the speed of memory.
// Works on the register, before the final inversion.

#include <cstdint>
#include <span>

// Whether this processor can fold.
bool canFoldCrc();

// The register after bytes, whose size is at least 64 and a multiple of 16.
// Only where canFoldCrc().
std::uint32_t foldCrc(std::uint32_t reg, std::span<const std::uint8_t> bytes);
