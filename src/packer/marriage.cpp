#include "packer/marriage.h"

#include <cstdio>

#include "packer/plain_file.h"
#include "packer/report.h"
#include "platform/dos/dos.h"

namespace {

constexpr const char* kMarriageFile = "MARRAGE.DAT";

}  // namespace

MarriageFile readMarriageFile() {
    MarriageFile marriage;
    const dos::Result<dos::Entry> entry = dos::query(kMarriageFile);
    if (entry && !entry->exists()) return marriage;
    if (const dos::Status usable = existingPlainFile(entry, kMarriageFile); !usable) {
        marriage.unreadable = usable.error();
        return marriage;
    }
    dos::Result<dos::File> file = dos::openFile(kMarriageFile, dos::OpenMode::ReadText);
    if (!file) {
        marriage.unreadable = file.error();
        return marriage;
    }
    showStatus("Found Marrage File, Retriving Information");
    marriage.marriageFound = 1;
    const dos::Result<std::optional<std::int32_t>> number = file->readInt();
    if (number) {
        marriage.marriedSlot = *number;
    } else {
        marriage.unreadable = number.error();
    }
    (void)file->close();
    return marriage;
}

dos::Status writeMarriageFile(std::int32_t newMarriedSlot) {
    dos::Result<dos::File> file = dos::openFile(kMarriageFile, dos::OpenMode::WriteText);
    if (!file) return file.error();
    char text[16];
    std::snprintf(text, sizeof text, "%d\n", newMarriedSlot);
    const dos::Status written = file->write(text);
    const dos::Status closed = file->close();
    return written ? closed : written;
}
