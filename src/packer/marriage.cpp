#include "packer/marriage.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "packer/owners.h"
#include "packer/plain_file.h"
#include "packer/report.h"
#include "platform/dos/dos.h"

namespace {

constexpr const char* kMarriageFile = "MARRAGE.DAT";
constexpr const char* kNewMarriageFile = "MARRAGE.NEW";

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

// Written beside the old file and put over it in one step, so a crash
// leaves the old number or the new one, never an empty file.
dos::Status writeMarriageFile(std::int32_t newMarriedSlot) {
    const dos::Result<dos::Entry> entry = dos::query(kMarriageFile);
    if (!entry) return entry.error();
    const std::string name = entry->exists() ? entry->spelling : std::string(kMarriageFile);
    // As the open for writing would be, a read-only file is refused before anything is made.
    if (entry->exists() && entry->readOnly) return dos::Error{dos::Op::Open, EACCES, name, {}};
    const std::string newName = dos::inCaseStyleOf(kNewMarriageFile, name);
    dos::Result<dos::File> file = dos::openFile(newName, dos::OpenMode::WriteText);
    if (!file) return file.error();
    char text[16];
    std::snprintf(text, sizeof text, "%d\n", newMarriedSlot);
    dos::Status saved = keepOwnership(*file, *entry);
    if (saved) saved = file->write(text);
    if (saved) saved = file->sync();
    const dos::Status closed = file->close();
    if (saved) saved = closed;
    if (saved) saved = dos::replaceFile(newName, name);
    if (!saved) {
        (void)dos::deleteFile(newName);
        return saved;
    }
    return dos::syncDirectory("");
}
