/*
 * Reads and rewrites the small text file that holds the married slot's number. A read goes through
 * query, plain-file test, open and parse, and the step where it stops decides which fields of
 * MarriageFile are set. A write queries the name afresh, so the spelling and ownership it carries
 * over are those found at that moment, not those of an earlier read.
 */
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
constexpr const char* kDataDirectory = "";

// A name that is no plain file (a directory, a link, a device, two
// spellings) holds no number the game could have written.
bool noPlainFile(const dos::Error& why) {
    return why.ambiguous() || why.err == EISDIR || why.err == ELOOP || why.err == dos::kNotAFile;
}

MarriageFile readMarriage() {
    MarriageFile marriage;
    const dos::Result<dos::Entry> entry = dos::query(kMarriageFile);
    // A missing file is no error: the defaults go back, with no stamp and no reason.
    if (entry && !entry->exists()) return marriage;
    if (const dos::Status usable = existingPlainFile(entry, kMarriageFile); !usable) {
        marriage.unreadable = usable.error();
        // When the query worked, the name is known to be a link, a device or the like; only a
        // failed query leaves open that a number is there.
        marriage.cantRead = !entry;
        return marriage;
    }
    // Taken before the open, so a write that slips in between can show up as a changed stamp
    // later.
    marriage.stamp = stampOf(*entry);
    dos::Result<dos::File> file = dos::openFile(kMarriageFile, dos::OpenMode::ReadText);
    if (!file) {
        marriage.unreadable = file.error();
        // plainFile lets a directory through, so EISDIR is sorted out here.
        marriage.cantRead = !noPlainFile(file.error());
        return marriage;
    }
    marriage.marriageFound = 1;
    const dos::Result<std::optional<std::int32_t>> number = file->readInt();
    if (number) {
        // May be nullopt without an error: the file was read but gave no number.
        marriage.marriedSlot = *number;
    } else {
        marriage.unreadable = number.error();
        marriage.cantRead = true;
    }
    (void)file->close();
    return marriage;
}

}  // namespace

MarriageStamp stampOf(const dos::Entry& entry) { return {entry.device, entry.inode, entry.size, entry.modified}; }

MarriageFile lookAtMarriageFile() { return readMarriage(); }

void announceMarriageFile(const MarriageFile& marriage) {
    if (marriage.marriageFound != 0) showStatus("Found Marrage File, Retriving Information");
}

// Written beside the old file and put over it in one step, so a crash
// leaves the old number or the new one, never an empty file.
dos::Status writeMarriageFile(std::int32_t newMarriedSlot) {
    const dos::Result<dos::Entry> entry = dos::query(kMarriageFile);
    if (!entry) return entry.error();
    const std::string name = entry->exists() ? entry->spelling : std::string(kMarriageFile);
    // The longest text, "-2147483648" with its line end and NUL, takes 13 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "%d\n", newMarriedSlot);
    return dos::replaceWithContent(kDataDirectory, name, dos::inCaseStyleOf(kNewMarriageFile, name),
                                   dos::OpenMode::WriteText, [&](dos::File& file) {
                                       const dos::Status owned = keepOwnership(file, *entry);
                                       return owned ? file.write(text) : owned;
                                   });
}

bool inPlaceDespite(const dos::Error& failure) { return dos::failedAfterReplace(failure, kDataDirectory); }
