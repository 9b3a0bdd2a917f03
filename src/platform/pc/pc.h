#pragma once
// The PC as the console sees it: text video memory, the video and keyboard
// BIOS, the BIOS data area's tick count and the I/O ports. Everything above the
// platform reaches the hardware through these few calls and nothing else.

#include <cstdint>

namespace pc {

// The general registers a BIOS service takes and returns, and the zero flag.
struct Registers {
    std::uint8_t al = 0, ah = 0;
    std::uint8_t bl = 0, bh = 0;
    std::uint8_t cl = 0, ch = 0;
    std::uint8_t dl = 0, dh = 0;
    bool zeroFlag = false;

    std::uint16_t ax() const { return static_cast<std::uint16_t>(ah << 8 | al); }
};

void int10h(Registers& r);  // video BIOS
void int16h(Registers& r);  // keyboard BIOS

std::uint8_t inPort(std::uint16_t port);
void outPort(std::uint16_t port, std::uint8_t value);

// A word of the BIOS data area (segment 0040h); 006Ch and 006Eh hold the tick count.
std::uint16_t peekWord(std::uint16_t segment, std::uint16_t offset);

// Real-mode address to host memory, for the colour text pages B800:0000 to
// BB00:0FFF. Null for any address outside them.
std::uint8_t* farPointer(std::uint16_t segment, std::uint16_t offset);

inline constexpr std::uint16_t kTextSegment = 0xB800;
inline constexpr std::uint16_t kBiosDataSegment = 0x0040;
inline constexpr std::uint16_t kTickLowWord = 0x006C;
inline constexpr std::uint16_t kTickHighWord = 0x006E;
inline constexpr std::uint16_t kInputStatusPort = 0x3DA;
inline constexpr std::uint8_t kRetraceBit = 0x08;
inline constexpr std::uint16_t kDacReadIndexPort = 0x3C7;
inline constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t kDacDataPort = 0x3C9;

}  // namespace pc
