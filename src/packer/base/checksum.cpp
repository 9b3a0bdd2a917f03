#include "packer/base/checksum.h"

#include <array>

#include "packer/base/crc_fold.h"

namespace {

constexpr std::size_t kChunkBytes = 32 * 1024;
constexpr std::uint32_t kPolynomial = 0xEDB88320u;
// Shorter runs, as a journal line's, go through the tables.
constexpr std::size_t kFoldMinimum = 64;

using Table = std::array<std::uint32_t, 256>;

// Eight bytes at a time through eight tables, where the processor can't
// fold, and for what is left after folding. Table k gives a byte's effect
// on the CRC k bytes before the end.
constexpr std::array<Table, 8> kTables = [] {
    std::array<Table, 8> tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kPolynomial & (0u - (crc & 1u)));
        tables[0][i] = crc;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t before = tables[k - 1][i];
            tables[k][i] = (before >> 8) ^ tables[0][before & 0xFFu];
        }
    }
    return tables;
}();

std::uint32_t byteStep(std::uint32_t crc, std::uint8_t byte) { return (crc >> 8) ^ kTables[0][(crc ^ byte) & 0xFFu]; }

// Bytes taken in little-endian order, whatever the host's, so the sums agree everywhere.
std::uint32_t word(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint32_t eightBytes(std::uint32_t crc, const std::uint8_t* p) {
    const std::uint32_t low = crc ^ word(p);
    const std::uint32_t high = word(p + 4);
    return kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^ kTables[5][(low >> 16) & 0xFFu] ^
           kTables[4][low >> 24] ^ kTables[3][high & 0xFFu] ^ kTables[2][(high >> 8) & 0xFFu] ^
           kTables[1][(high >> 16) & 0xFFu] ^ kTables[0][high >> 24];
}

}  // namespace

std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    crc = ~crc;
    if (bytes.size() >= kFoldMinimum && canFoldCrc()) {
        const std::size_t folded = bytes.size() & ~std::size_t{15};
        crc = foldCrc(crc, bytes.first(folded));
        bytes = bytes.subspan(folded);
    }
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, p += 8) crc = eightBytes(crc, p);
    for (; left > 0; --left, ++p) crc = byteStep(crc, *p);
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
        check.checksum = crc32(check.checksum, std::span(chunk).first(*got));
    }
    (void)file->close();
    return check;
}
