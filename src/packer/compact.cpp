#include "packer/compact.h"

#include <span>

#include "packer/diagnostics.h"
#include "packer/mail.h"
#include "packer/player_record.h"
#include "packer/report.h"

namespace {

void countMailError(const dos::Status& mail, CompactResult& result) {
    if (mail) return;
    ++result.mailErrorCount;
    diagnose(mail.error());
}

}  // namespace

CompactResult compactRecords(dos::File& source, dos::File& destination, std::optional<std::int32_t> marriedSlot,
                             std::string_view caseReference) {
    CompactResult result;
    if (marriedSlot) result.newMarriedSlot = *marriedSlot < 0 ? *marriedSlot : -1;
    PlayerRecord record;
    std::int16_t oldSlot = 0;
    std::int16_t newSlot = 0;
    while (true) {
        showStatus("@1A@Reading Record");
        const dos::Result<std::size_t> got = source.read(record.bytes);
        // A read error is not the end of the file: the temporary file must stay.
        if (!got) {
            result.recordError = got.error();
            return result;
        }
        if (*got < kRecordBytes) break;
        const bool live = !isDeletedSlot(record);
        if (live) {
            showStatus("@1C@Writing Record");
            if (const dos::Status written = destination.write(std::span<const std::uint8_t>(record.bytes)); !written) {
                result.recordError = written.error();
                return result;
            }
            if (oldSlot != newSlot) {
                showStatus("@17@Handling Mail File");
                countMailError(moveMail(oldSlot, newSlot, caseReference), result);
            }
            ++newSlot;
        } else {
            countMailError(dropMail(oldSlot), result);
        }
        // Compared as read: a number beyond the 16-bit slots names no record.
        if (marriedSlot && *marriedSlot == oldSlot) result.newMarriedSlot = live ? newSlot - 1 : -1;
        ++oldSlot;
    }
    // Buffered records that never reach the file are records not written.
    if (const dos::Status flushed = destination.flush(); !flushed) result.recordError = flushed.error();
    return result;
}
