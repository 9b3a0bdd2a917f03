#include "packer/game/record_scan.h"

#include <cerrno>
#include <span>
#include <string>
#include <vector>

namespace {

// Whole records a read, so none is cut between two; more than the file
// layer buffers, so they are read straight into the chunk.
constexpr std::size_t kChunkRecords = 256;

}  // namespace

dos::Result<RecordScan> scanRecords(std::string_view path, std::int64_t recordCount) {
    dos::Result<dos::File> file = dos::openFile(path, dos::OpenMode::ReadBinary);
    if (!file) return file.error();
    RecordScan scan;
    scan.deleted.reserve(static_cast<std::size_t>(recordCount));
    std::vector<std::uint8_t> chunk(kChunkRecords * kRecordBytes);
    while (true) {
        const dos::Result<std::size_t> got = file->read(chunk);
        if (!got) return got.error();
        if (*got == 0) break;
        const std::span<const std::uint8_t> bytes = std::span(chunk).first(*got);
        scan.check.size += *got;
        scan.check.checksum = crc32(scan.check.checksum, bytes);
        for (std::size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
            if (std::ssize(scan.deleted) == recordCount) break;
            scan.deleted.push_back(isDeletedSlot(bytes.subspan(at).first<kRecordBytes>()));
        }
        // A read falls short only at the end: past it the records would no longer line up.
        if (*got < chunk.size()) break;
    }
    (void)file->close();
    if (std::ssize(scan.deleted) < recordCount) return dos::Error{dos::Op::Read, ENODATA, std::string(path), {}};
    return scan;
}
