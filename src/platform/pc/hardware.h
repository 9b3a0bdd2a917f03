#pragma once
// Fixed facts of the PC being emulated.

#include <cstdint>

namespace pc {

// Programmable interval timer: channel 0 divides 1193182 Hz by 65536, about
// 18.2065 BIOS ticks a second; the BIOS counts 1800B0h of them to a day.
inline constexpr std::int64_t kPitHz = 1193182;
inline constexpr std::int64_t kPitDivisor = 65536;
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;

// VGA 80 x 25 text mode: 449 lines a frame at 70.0866 Hz, vertical retrace on
// lines 412 and 413 (about 64 us from 13.09 ms into the frame).
inline constexpr std::int64_t kFrameNanos = 14'268'062;
inline constexpr std::int64_t kLinesPerFrame = 449;
inline constexpr std::int64_t kRetraceFirstLine = 412;
inline constexpr std::int64_t kRetraceEndLine = 414;
inline constexpr std::int64_t kRetraceStartNanos = kFrameNanos * kRetraceFirstLine / kLinesPerFrame;
inline constexpr std::int64_t kRetraceEndNanos = kFrameNanos * kRetraceEndLine / kLinesPerFrame;

// Colour text memory: four pages of 4000 used bytes, 1000h bytes apart.
inline constexpr int kTextPages = 4;
inline constexpr std::size_t kPageStride = 0x1000;
inline constexpr std::size_t kPageBytes = 4000;
inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

// The BIOS keeps eight cursor positions, one per page of the colour modes.
inline constexpr int kBiosCursorSlots = 8;
// The BIOS keyboard buffer: 16 words, of which 15 can hold keystrokes.
inline constexpr std::size_t kKeyBufferPlaces = 15;

inline constexpr int kDacRegisters = 256;

}  // namespace pc
