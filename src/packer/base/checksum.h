#pragma once
// CRC-32 (the polynomial of zip and PNG), for the journal's lines and for
// telling a player file by its content wherever it lies.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos/dos.h"

inline constexpr std::uint32_t kCrcStart = 0;

// The checksum of what came before (kCrcStart for nothing) followed by bytes.
std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);
std::uint32_t crc32(std::string_view text);

// A file's content, as far as the journal tells it.
struct FileCheck {
    std::uint64_t size = 0;
    std::uint32_t checksum = kCrcStart;

    bool operator==(const FileCheck&) const = default;
};

// Reads the whole file untranslated.
dos::Result<FileCheck> checkFile(std::string_view path);
