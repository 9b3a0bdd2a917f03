#include "packer/mail/compact.h"

#include <cerrno>
#include <span>

#include "packer/base/diagnostics.h"
#include "packer/base/interruption.h"
#include "packer/base/progress.h"
#include "packer/game/mail.h"
#include "packer/game/player_record.h"
#include "packer/mail/waves.h"
#include "packer/report/report.h"

namespace {

// False when the run can't go on.
bool tell(const MailOutcome& mail, CompactResult& result) {
    for (const std::string& note : mail.notes) diagnose(note);
    if (mail.setAside) {
        ++result.mailErrorCount;
        ++result.mail.setAside;
    }
    if (mail.moved) ++result.mail.moved;
    if (mail.held) ++result.mail.deleted;
    if (!mail.fatal) return true;
    result.recordError = *mail.fatal;
    return false;
}

// Not the records the size test counted: the file was cut short or grew
// since, and is not what the run set out to pack.
dos::Error notAsCounted(const dos::File& source, int err) { return dos::Error{dos::Op::Read, err, source.name(), {}}; }

// One more read must find the end of the file.
std::optional<dos::Error> endProblem(dos::File& source, PlayerRecord& record) {
    showStatus("@1A@Reading Record");
    const dos::Result<std::size_t> got = source.read(record.bytes);
    if (!got) return got.error();
    if (*got != 0) return notAsCounted(source, EFBIG);
    return std::nullopt;
}

// The temporary file may go only once everything it holds is on disk elsewhere.
std::optional<dos::Error> syncProblem(dos::File& destination, MailWaves& mail) {
    if (const dos::Status synced = mail.makeDurable(destination); !synced) return synced.error();
    return std::nullopt;
}

// Before the records: every mail file that leaves its name is out of it.
bool vacated(MailWaves& mail, CompactResult& result) {
    const WaveOutcome wave = mail.vacate();
    for (const std::string& note : wave.notes) diagnose(note);
    result.mailErrorCount = static_cast<std::uint16_t>(result.mailErrorCount + wave.setAside);
    result.mail.setAside += wave.setAside;
    result.mail.deleted += wave.held;
    if (!wave.fatal) return true;
    result.recordError = *wave.fatal;
    return false;
}

}  // namespace

CompactResult compactRecords(dos::File& source, dos::File& destination, const WorkPlan& plan, RunFolders& folders,
                             Journal& journal) {
    CompactResult result;
    const std::int64_t recordCount = plan.records;
    // DOS never renames a read-only file: it would stay under a number another player gets.
    if (plan.refusal) {
        result.recordError = dos::Error{dos::Op::Rename, EACCES, plan.refused, {}};
        return result;
    }
    MailWaves mail(plan, folders, journal);
    if (!vacated(mail, result)) return result;
    PlayerRecord record;
    std::int16_t newSlot = 0;
    for (std::int64_t slot = 0; slot < recordCount; ++slot) {
        const auto oldSlot = static_cast<std::int16_t>(slot);
        if (stopRequested()) {
            result.interrupted = true;
            return result;
        }
        showProgress(slot + 1, recordCount);
        showStatus("@1A@Reading Record");
        // A read error or a short record is no end of the file: the temporary file must stay.
        const dos::Result<std::size_t> got = source.read(record.bytes);
        if (!got) {
            result.recordError = got.error();
            return result;
        }
        if (*got < kRecordBytes) {
            result.recordError = notAsCounted(source, ENODATA);
            return result;
        }
        result.copied.size += kRecordBytes;
        result.copied.checksum = crc32(result.copied.checksum, record.bytes);
        if (!isDeletedSlot(record)) {
            showStatus("@1C@Writing Record");
            if (const dos::Status written = destination.write(std::span<const std::uint8_t>(record.bytes)); !written) {
                result.recordError = written.error();
                return result;
            }
            // Summed as written: the new file is read no more.
            result.packed.size += kRecordBytes;
            result.packed.checksum = crc32(result.packed.checksum, record.bytes);
            if (oldSlot != newSlot) {
                showStatus("@17@Handling Mail File");
                if (!tell(mail.place(oldSlot), result)) return result;
            }
            ++newSlot;
            ++result.keptCount;
        }
    }
    if (stopRequested()) {
        result.interrupted = true;
        return result;
    }
    result.recordError = endProblem(source, record);
    if (!result.recordError) result.recordError = syncProblem(destination, mail);
    result.lettersLeft = mail.left();
    return result;
}
