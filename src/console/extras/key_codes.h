#pragma once
// Key codes as readKey returns them: a key with a character gives that
// character's code (1 to 255), a key without one 256 + its BIOS scan code.

#include <cstdint>

namespace keys {

inline constexpr std::uint16_t kNoCharacter = 256;

inline constexpr std::uint16_t kBackspace = 8;
inline constexpr std::uint16_t kEnter = 13;
inline constexpr std::uint16_t kCtrlY = 25;
inline constexpr std::uint16_t kEscape = 27;

inline constexpr std::uint16_t kF6 = kNoCharacter + 0x40;
inline constexpr std::uint16_t kHome = kNoCharacter + 0x47;
inline constexpr std::uint16_t kLeft = kNoCharacter + 0x4B;
inline constexpr std::uint16_t kRight = kNoCharacter + 0x4D;
inline constexpr std::uint16_t kEnd = kNoCharacter + 0x4F;
inline constexpr std::uint16_t kInsert = kNoCharacter + 0x52;
inline constexpr std::uint16_t kDelete = kNoCharacter + 0x53;
inline constexpr std::uint16_t kCtrlLeft = kNoCharacter + 0x73;
inline constexpr std::uint16_t kCtrlRight = kNoCharacter + 0x74;
inline constexpr std::uint16_t kAlt1 = kNoCharacter + 0x78;
inline constexpr std::uint16_t kAlt2 = kNoCharacter + 0x79;
inline constexpr std::uint16_t kAlt3 = kNoCharacter + 0x7A;

}  // namespace keys
