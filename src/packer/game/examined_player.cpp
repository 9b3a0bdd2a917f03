/*
 * Examines the player file in stages, each of which can end with a failure: its directory entry,
 * its size by the end position, then one full read for the checksum and the deleted slots. Nothing
 * is written. A failure keeps what the earlier stages filled in, because failed() adds to the
 * result so far and returns it.
 */
#include "packer/game/examined_player.h"

#include <utility>

#include "packer/base/names.h"
#include "packer/base/plain_file.h"
#include "packer/game/player_file.h"
#include "packer/game/player_record.h"
#include "packer/game/record_scan.h"
#include "platform/dos/dos.h"

namespace {

ExaminedPlayerFile failed(ExaminedPlayerFile examined, Failure failure, std::optional<std::string> why) {
    examined.failure = failure;
    examined.why = std::move(why);
    return examined;
}

// The end position of an untranslated stream, or why it can't be had.
dos::Result<std::int64_t> endPosition(dos::File& file) {
    if (const dos::Status sought = file.seekEnd(); !sought) return sought.error();
    return file.tell();
}

}  // namespace

FileIdentity identityOf(const dos::Entry& entry) { return {entry.size, entry.device, entry.inode}; }

ExaminedPlayerFile examinePlayerFile() {
    ExaminedPlayerFile examined;
    const dos::Result<dos::Entry> entry = dos::query(kPlayerFile);
    if (const dos::Status usable = existingPlainFile(entry, kPlayerFile); !usable) {
        return failed(examined, Failure::CannotOpenPlayerFile, dos::describe(usable.error()));
    }
    // From here on the file is opened and reported by the spelling the directory gave.
    examined.spelling = entry->spelling;
    examined.identity = identityOf(*entry);
    examined.readOnly = entry->readOnly;
    dos::Result<dos::File> opened = dos::openFile(examined.spelling, dos::OpenMode::ReadBinary);
    if (!opened) return failed(examined, Failure::CannotOpenPlayerFile, dos::describe(opened.error()));
    const dos::Result<std::int64_t> end = endPosition(*opened);
    (void)opened->close();
    // -1 stands for an end position that could not be had. sizeProblem refuses it as smaller than
    // a record, so it never reaches the division below, and the reason given is then the seek or
    // tell error.
    const std::int64_t size = end ? *end : -1;
    if (const std::optional<Failure> problem = sizeProblem(size)) {
        const std::string why = end ? examined.spelling + ": " + describeSize(size) : dos::describe(end.error());
        return failed(examined, *problem, why);
    }
    // The division is exact, as sizeProblem let only whole multiples through: 472 bytes give 472 /
    // 236 = 2 records.
    examined.recordCount = size / static_cast<std::int64_t>(kRecordBytes);
    // Its content tells the original wherever a crash leaves it; the same
    // read tells the plan which slots go.
    dos::Result<RecordScan> scan = scanRecords(examined.spelling, examined.recordCount);
    // This also catches a file that has shrunk since its size was taken: the scan then finds fewer
    // records than recordCount.
    if (!scan) return failed(examined, Failure::CannotOpenPlayerFile, dos::describe(scan.error()));
    examined.checksum = scan->check.checksum;
    examined.deleted = std::move(scan->deleted);
    return examined;
}
