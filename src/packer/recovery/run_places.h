#pragma once
// The places a run's journal names for its files: the data directory's own
// names, and "DVPACK.OLD" and what lies below it, opened a folder at a time
// and never through a link, so a journal can't name anything else.

#include <optional>
#include <string>
#include <vector>

#include "packer/journal/file_steps.h"
#include "platform/dos/dos.h"

// A journaled path's folder and its last component; the folder is not open
// for "DVPACK.OLD" itself, which lies in the data directory.
struct Place {
    dos::Folder folder;
    std::string name;

    const dos::Folder* parent() const { return folder.isOpen() ? &folder : nullptr; }
};

// The failure for a journaled name that is none of the run's.
dos::Error notOurs(const std::string& path);

// The path's parts, when it is "DVPACK.OLD" or lies below it.
std::optional<std::vector<std::string>> componentsOf(const std::string& path);

// nullopt when a folder on the way is gone: then nothing below it is there.
dos::Result<std::optional<Place>> placeOf(const std::string& path);

// Whether the file at the place is the entry: a move by a link and an
// unlink cut off between the two leaves one file under both names, and a
// rename between them would do nothing.
dos::Result<bool> isSameFile(const Place& at, const dos::Entry& entry);

// A held or set-aside file's place: inside a folder of the run's, never the
// top one, and from a name in the data directory itself.
dos::Result<std::optional<Place>> fileOf(const FileStep& step);

// The folder's and the data directory's entries on disk, but where group
// syncs the whole file system at the end: then no step syncs its own.
dos::Status synced(const dos::Folder& folder, const dos::GroupSync* group);
dos::Status dataDirectorySynced(const dos::GroupSync* group);
