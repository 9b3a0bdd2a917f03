#include "packer/game/marriage.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string>

#include "packer/base/diagnostics.h"
#include "packer/base/names.h"
#include "packer/base/owners.h"
#include "packer/base/plain_file.h"
#include "platform/dos/dos.h"

namespace {

// A name that is no plain file (a directory, a link, a device, two
// spellings) holds no number the game could have written.
bool noPlainFile(const dos::Error& why) {
    return why.ambiguous() || why.err == EISDIR || why.err == ELOOP || why.err == dos::kNotAFile;
}

// Far more than any number and its line end; a larger file's content is not taken.
constexpr std::size_t kLongestMarriage = 64;

// Read untranslated, so a copy is told by the very bytes.
std::optional<FileCheck> contentOf(const std::string& name) {
    dos::Result<dos::File> file = dos::openFile(name, dos::OpenMode::ReadBinary);
    if (!file) return std::nullopt;
    std::uint8_t bytes[kLongestMarriage + 1];
    const dos::Result<std::size_t> got = file->read(bytes);
    (void)file->close();
    if (!got || *got > kLongestMarriage) return std::nullopt;
    return FileCheck{*got, crc32(kCrcStart, std::span<const std::uint8_t>(bytes, *got))};
}

MarriageFile readMarriage() {
    MarriageFile marriage;
    const dos::Result<dos::Entry> entry = dos::query(kMarriageFile);
    if (entry && !entry->exists()) return marriage;
    if (const dos::Status usable = existingPlainFile(entry, kMarriageFile); !usable) {
        marriage.whyUnreadable = usable.error();
        marriage.mayHoldNumber = !entry;
        return marriage;
    }
    marriage.stamp = stampOf(*entry);
    marriage.readOnly = entry->readOnly;
    dos::Result<dos::File> file = dos::openFile(kMarriageFile, dos::OpenMode::ReadText);
    if (!file) {
        marriage.whyUnreadable = file.error();
        marriage.mayHoldNumber = !noPlainFile(file.error());
        return marriage;
    }
    marriage.marriageFound = 1;
    const dos::Result<std::optional<std::int32_t>> number = file->readInt();
    if (number) {
        marriage.marriedSlot = *number;
    } else {
        marriage.whyUnreadable = number.error();
        marriage.mayHoldNumber = true;
    }
    (void)file->close();
    if (number && *number) marriage.content = contentOf(entry->spelling);
    return marriage;
}

}  // namespace

MarriageStamp stampOf(const dos::Entry& entry) { return {entry.device, entry.inode, entry.size, entry.modified}; }

MarriageFile lookAtMarriageFile() { return readMarriage(); }

// Written beside the old file and put over it in one step, so a crash
// leaves the old number or the new one, never an empty file.
dos::Status writeMarriageFile(std::int32_t newMarriedSlot) {
    const dos::Result<dos::Entry> entry = dos::query(kMarriageFile);
    if (!entry) return entry.error();
    const std::string name = entry->exists() ? entry->spelling : std::string(kMarriageFile);
    char text[16];
    std::snprintf(text, sizeof text, "%d\n", newMarriedSlot);
    return dos::replaceWithContent(kDataDirectory, name, dos::inCaseStyleOf(kNewMarriageFile, name),
                                   dos::OpenMode::CreateText, [&](dos::File& file) {
                                       const dos::Status owned = keepOwnership(file, *entry);
                                       return owned ? file.write(text) : owned;
                                   });
}

bool inPlaceDespite(const dos::Error& failure) { return dos::failedAfterReplace(failure, kDataDirectory); }

MarriageUpdate saveNewSlot(std::int32_t newSlot, const std::function<void()>& beforeLookingAgain) {
    const dos::Status saved = writeMarriageFile(newSlot);
    if (saved) return MarriageUpdate::Saved;
    diagnose(saved.error());
    if (beforeLookingAgain) beforeLookingAgain();
    // Only what the disk shows, or a failure that came after the replace, says the number is there.
    if (!inPlaceDespite(saved.error()) && lookAtMarriageFile().marriedSlot != newSlot) return MarriageUpdate::Failed;
    diagnose("MARRAGE.DAT holds the new number, but it may not be on disk yet");
    return MarriageUpdate::Saved;
}
