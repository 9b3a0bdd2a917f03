#include "packer/recovery/disk_state.h"

#include <algorithm>
#include <vector>

#include "packer/base/names.h"
#include "packer/game/leftovers.h"
#include "packer/game/temp_name.h"
#include "packer/game/temp_place.h"
#include "platform/dos/dos.h"

namespace {

std::optional<dos::Entry> plainFileAt(std::string_view path) {
    const dos::Result<dos::Entry> entry = dos::query(path);
    if (!entry || entry->found != dos::Found::Exists || entry->type != dos::Type::File) return std::nullopt;
    return *entry;
}

// A file with the size asked for is read to compare its content.
bool holds(std::string_view path, const FileCheck& check) {
    const std::optional<dos::Entry> entry = plainFileAt(path);
    if (!entry || entry->size != check.size) return false;
    const dos::Result<FileCheck> content = checkFile(path);
    return content && *content == check;
}

bool hasJournaledIdentity(const JournalContents& contents, std::string_view path) {
    const std::optional<dos::Entry> entry = plainFileAt(path);
    return entry && identityOf(*entry) == contents.original;
}

// A temporary file in TMP's folder or PLTMP is the run's only in the folder
// the run journaled; where that folder is gone or another, or can't be told,
// the name is left to whoever has it now.
bool journaledFolderStands(const JournalContents& contents) {
    if (!contents.tempFolder) return true;
    const dos::Result<std::optional<TempPlace>> place = journaledTempPlace(contents.tempName, contents.tempFolder);
    return place && place->has_value();
}

// The journaled path first where it may be looked at, then the run's temporary places.
std::vector<std::string> candidates(const JournalContents& contents, TempAccess access) {
    std::vector<std::string> paths;
    if (access == TempAccess::Change || access == TempAccess::Read) paths.push_back(contents.tempName);
    for (std::string& path : findLeftovers(kTempDirectory, kTempPrefix)) {
        if (path != contents.tempName) paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace

// The file the run moved aside is known by its identity without a read, so
// a disk that fails reads can't keep a run from putting it back.
bool holdsOriginal(const JournalContents& contents, std::string_view path) {
    return hasJournaledIdentity(contents, path) || holdsOriginalContent(contents, path);
}

bool holdsOriginalContent(const JournalContents& contents, std::string_view path) {
    const std::optional<FileCheck> check = contents.originalCheck();
    return check && holds(path, *check);
}

bool inAnotherDirectory(const JournalContents& contents) {
    if (!contents.directory) return false;
    const dos::Result<dos::DirectoryId> here = dos::identifyDirectory("");
    // Where it can't be told, nothing outside is touched.
    return !here || *here != *contents.directory;
}

// The data directory and its PLTMP are the owner's to change anyway: there
// the journaled name holding the original is the run's, in a copy of the
// directory too. An absolute folder's file is the run's only by its identity.
bool withinDataDirectory(const JournalContents& contents) {
    const std::optional<TempPathShape> shape = tempPlaceOf(contents.tempName);
    return shape && shape->folder != TempFolder::Absolute;
}

DiskState lookAtDisk(const JournalContents& contents, std::string_view playerName, std::optional<TempAccess> known) {
    DiskState disk;
    disk.inCopy = inAnotherDirectory(contents);
    disk.tempAccess = known ? *known : tempAccessOf(contents, disk.inCopy);
    disk.playerIsOriginal = holdsOriginal(contents, playerName);
    if (contents.packed) {
        disk.playerIsPacked = holds(playerName, *contents.packed);
    } else if (contents.committed) {
        // The first format kept no checksum of the packed file: whatever is not the original.
        disk.playerIsPacked = !disk.playerIsOriginal && plainFileAt(playerName).has_value();
    }
    for (const std::string& path : candidates(contents, disk.tempAccess)) {
        const bool content = holdsOriginalContent(contents, path);
        const bool ours = path == contents.tempName && disk.tempAccess == TempAccess::Change &&
                          journaledFolderStands(contents) &&
                          (hasJournaledIdentity(contents, path) || (content && withinDataDirectory(contents)));
        // Anywhere else an identity proves nothing: only the content tells.
        if (!ours && !content) continue;
        if (!disk.original || (ours && !disk.original->ours)) disk.original = OriginalCopy{path, ours};
        if (ours) break;
    }
    return disk;
}
