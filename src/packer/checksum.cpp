/*
 * Computes CRC-32 over bytes in memory or over a whole file, which checkFile reads in chunks,
 * carrying the checksum from one to the next and adding up the size.
 */
#include "packer/checksum.h"

#include <array>

namespace {

constexpr std::size_t kChunkBytes = 32 * 1024;

// A byte at a time through a table: every mail file that moves is read
// through it, besides the player file.
constexpr std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        std::uint32_t crc = i;
        // The subtraction gives all ones when the low bit is set and 0 otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        table[i] = crc;
    }
    return table;
}();

}  // namespace

std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    // Undoes the inversion of the previous result, so feeding a returned value back in continues
    // the same checksum across chunks.
    crc = ~crc;
    for (const std::uint8_t byte : bytes) crc = (crc >> 8) ^ kTable[(crc ^ byte) & 0xFFu];
    return ~crc;
}

std::uint32_t crc32(std::string_view text) {
    return crc32(kCrcStart, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

dos::Result<FileCheck> checkFile(std::string_view path) {
    dos::Result<dos::File> file = dos::openFile(path, dos::OpenMode::ReadBinary);
    if (!file) return file.error();
    FileCheck check;
    std::array<std::uint8_t, kChunkBytes> chunk;
    while (true) {
        const dos::Result<std::size_t> got = file->read(chunk);
        if (!got) return got.error();
        if (*got == 0) break;
        check.size += *got;
        // A read may fill only part of the chunk; the bytes after *got are not part of it and must
        // stay out.
        check.checksum = crc32(check.checksum, std::span(chunk).first(*got));
    }
    (void)file->close();
    return check;
}
