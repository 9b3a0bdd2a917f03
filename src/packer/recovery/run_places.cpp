#include "packer/recovery/run_places.h"

#include <cerrno>

#include "packer/base/names.h"

dos::Error notOurs(const std::string& path) { return dos::Error{dos::Op::Open, EINVAL, path, {}}; }

// Only "DVPACK.OLD" and what lies below it, so a journal can't name anything else.
std::optional<std::vector<std::string>> componentsOf(const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t begin = 0;;) {
        const std::size_t end = path.find('/', begin);
        std::string part = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        parts.push_back(std::move(part));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    if (!dos::sameName(parts.front(), kSetAsideFolder)) return std::nullopt;
    return parts;
}

// nullopt when a folder on the way is gone: then nothing below it is there.
dos::Result<std::optional<Place>> placeOf(const std::string& path) {
    const std::optional<std::vector<std::string>> parts = componentsOf(path);
    if (!parts) return notOurs(path);
    Place place;
    for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
        dos::Result<dos::Folder> next = dos::openFolder(place.parent(), (*parts)[i]);
        // No folder there, or an entry the run never made in its place: nothing of the run's lies below.
        if (!next && (next.error().err == ENOENT || next.error().err == ENOTDIR || next.error().err == ELOOP)) {
            return std::optional<Place>{};
        }
        if (!next) return next.error();
        place.folder = std::move(*next);
    }
    place.name = parts->back();
    return std::optional<Place>{std::move(place)};
}

// Whether the file at name in folder is the entry: a move by a link and an
// unlink cut off between the two leaves one file under both names, and a
// rename between them would do nothing.
dos::Result<bool> isSameFile(const Place& at, const dos::Entry& entry) {
    if (entry.found != dos::Found::Exists) return false;
    const dos::Result<std::optional<dos::FileId>> id = dos::identifyInFolder(at.folder, at.name);
    if (!id) return id.error();
    return *id && **id == dos::FileId{entry.device, entry.inode};
}

// A held or set-aside file: inside a folder of the run's, never the top one,
// and from a name in the data directory itself.
dos::Result<std::optional<Place>> fileOf(const FileStep& step) {
    if (step.name.find_first_of("/\\") != std::string::npos) return notOurs(step.name);
    dos::Result<std::optional<Place>> place = placeOf(step.path);
    if (place && *place && (*place)->parent() == nullptr) return notOurs(step.path);
    return place;
}

// Where the whole file system is synced at the end, no step syncs its own.
dos::Status synced(const dos::Folder& folder, const dos::GroupSync* group) {
    if (group != nullptr && group->method() == dos::SyncMethod::FileSystem) return {};
    if (const dos::Status left = dos::syncFolder(folder); !left) return left;
    return dos::syncDirectory(kDataDirectory);
}

dos::Status dataDirectorySynced(const dos::GroupSync* group) {
    if (group != nullptr && group->method() == dos::SyncMethod::FileSystem) return {};
    return dos::syncDirectory(kDataDirectory);
}

