#include "packer/recovery/temp_access.h"

#include <cerrno>
#include <optional>

#include "packer/game/temp_place.h"
#include "platform/dos/dos.h"

namespace {

// A folder that is not there holds nothing to change: the file is missing.
TempAccess accessAfter(const dos::Error& error, TempAccess missing) {
    if (error.err == ELOOP) return TempAccess::Linked;
    return error.err == ENOENT ? missing : TempAccess::Unusable;
}

bool isLink(const std::string& name) {
    const dos::Result<dos::Entry> entry = dos::query(name);
    return entry && entry->found == dos::Found::Exists && entry->type == dos::Type::Symlink;
}

// Changed only where the journal names this very folder, in the directory it was begun in.
TempAccess absoluteAccess(const JournalContents& contents, const std::string& path, bool inCopy) {
    const dos::Result<dos::Folder> folder = dos::openAbsoluteFolder(path);
    if (!folder) return accessAfter(folder.error(), TempAccess::Read);
    if (inCopy || !contents.tempFolder) return TempAccess::Read;
    const dos::Result<std::optional<dos::FileId>> id = dos::identifyInFolder(*folder, ".");
    if (!id || !*id) return TempAccess::Unusable;
    const dos::FileId journaled{contents.tempFolder->device, contents.tempFolder->inode};
    return **id == journaled ? TempAccess::Change : TempAccess::Read;
}

}  // namespace

TempAccess tempAccessOf(const JournalContents& contents, bool inCopy) {
    const std::optional<TempPathShape> place = tempPlaceOf(contents.tempName);
    if (!place) return TempAccess::Unusable;
    switch (place->folder) {
    case TempFolder::DataDirectory: return TempAccess::Change;
    case TempFolder::PlayerTemp: {
        const dos::Result<dos::Folder> folder = dos::openFolder(nullptr, place->folderPath);
        if (folder) return TempAccess::Change;
        // Opened without following, a link is no directory.
        if (folder.error().err == ENOTDIR && isLink(place->folderPath)) return TempAccess::Linked;
        return accessAfter(folder.error(), TempAccess::Change);
    }
    case TempFolder::Absolute: return absoluteAccess(contents, place->folderPath, inCopy);
    }
    return TempAccess::Unusable;
}
