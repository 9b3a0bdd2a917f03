#include "packer/recovery/held_files.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "packer/base/checksum.h"
#include "packer/base/diagnostics.h"
#include "packer/base/names.h"

namespace {

// A journaled path's folder, opened a component at a time and never through
// a link, and the last component; the folder is not open for "DVPACK.OLD"
// itself, which lies in the data directory.
struct Place {
    dos::Folder folder;
    std::string name;

    const dos::Folder* parent() const { return folder.isOpen() ? &folder : nullptr; }
};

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
        if (!next && next.error().err == ENOENT) return std::optional<Place>{};
        if (!next) return next.error();
        place.folder = std::move(*next);
    }
    place.name = parts->back();
    return std::optional<Place>{std::move(place)};
}

bool gone(const dos::Status& status) { return !status && status.error().err == ENOENT; }

dos::Status removeMadeFolder(const std::string& path) {
    dos::Result<std::optional<Place>> place = placeOf(path);
    if (!place) return place.error();
    if (!*place) return {};
    const Place& at = **place;
    const dos::Status removed = dos::removeFolder(at.parent(), at.name);
    if (gone(removed)) return {};
    if (!removed) return removed;
    return at.parent() == nullptr ? dos::syncDirectory(kDataDirectory) : dos::syncFolder(at.folder);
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

dos::Result<std::string> contentOf(dos::Result<dos::File> file) {
    if (!file) return file.error();
    std::string content;
    std::uint8_t chunk[4096];
    while (true) {
        const dos::Result<std::size_t> got = file->read(chunk);
        if (!got) return got.error();
        if (*got == 0) return content;
        content.append(reinterpret_cast<const char*>(chunk), *got);
    }
}

// Whether the file at name is the text copy of the held file, or the start
// of it, as a copy cut off leaves it.
dos::Result<bool> isCopyOf(const Place& held, const std::string& name) {
    const dos::Result<std::string> text = contentOf(dos::openInFolder(held.folder, held.name, dos::OpenMode::ReadText));
    if (!text) return text.error();
    const dos::Result<std::string> found = contentOf(dos::openFile(name, dos::OpenMode::ReadBinary));
    if (!found) return found.error();
    std::string copy;
    for (const char c : *text) {
        if (c == '\n') copy += '\r';
        copy += c;
    }
    return copy.compare(0, found->size(), *found) == 0;
}

// The placed file, found under its new name, back into its held place.
dos::Status takeBackRenamed(const FileStep& step, const Place& held, const dos::Entry& target,
                            const dos::GroupSync* group) {
    const dos::Result<FileCheck> content = checkFile(target.spelling);
    if (!content) return content.error();
    if (*content != step.source) return {};
    if (const dos::Status back = dos::moveIntoFolder(target.spelling, held.folder, held.name); !back) return back;
    return synced(held.folder, group);
}

dos::Status takeBackCopy(const Place& held, const dos::Entry& target, const dos::GroupSync* group) {
    const dos::Result<bool> ours = isCopyOf(held, target.spelling);
    if (!ours) return ours.error();
    if (!*ours) return {};
    if (const dos::Status removed = dos::deleteFile(target.spelling); !removed) return removed;
    if (group != nullptr && group->method() == dos::SyncMethod::FileSystem) return {};
    return dos::syncDirectory(kDataDirectory);
}

// The held file is in its place exactly when a rename never took it, or a
// copy was made from it.
dos::Status undoPlacement(const FileStep& step, const dos::GroupSync* group) {
    dos::Result<std::optional<Place>> place = placeOf(step.path);
    if (!place) return place.error();
    if (!*place) return {};
    const Place& held = **place;
    const dos::Result<bool> there = dos::existsInFolder(held.folder, held.name);
    if (!there) return there.error();
    const dos::Result<dos::Entry> target = dos::query(step.name);
    if (!target) return target.error();
    // The game may delete mail; the players matter more than a letter.
    if (!*there && !target->exists()) diagnose(step.path + " is gone: neither it nor " + step.name + " exists");
    if (*there != !step.byRename) return {};
    if (target->found != dos::Found::Exists || target->type != dos::Type::File) return {};
    return step.byRename ? takeBackRenamed(step, held, *target, group) : takeBackCopy(held, *target, group);
}

dos::Status undoKept(const FileStep& step, const dos::GroupSync* group) {
    dos::Result<std::optional<Place>> place = placeOf(step.path);
    if (!place) return place.error();
    if (!*place) return {};
    const Place& kept = **place;
    const dos::Result<bool> there = dos::existsInFolder(kept.folder, kept.name);
    if (!there) return there.error();
    if (!*there) return {};
    dos::Result<dos::Folder> held = dos::openFolder(&kept.folder, kHeldFolder);
    if (!held) return held.error();
    if (const dos::Status back = dos::moveBetweenFolders(kept.folder, kept.name, *held, kept.name); !back) return back;
    if (group != nullptr && group->method() == dos::SyncMethod::FileSystem) return {};
    if (const dos::Status entered = dos::syncFolder(*held); !entered) return entered;
    return dos::syncFolder(kept.folder);
}

bool bareName(const std::string& name) { return !name.empty() && name.find_first_of("/\\") == std::string::npos; }

// Without a read where the directory is the run's own: the file the run
// renamed, whatever was written to it since. An identity of 0 is unknown.
dos::Result<bool> isRenamedLetter(const FileStep& step, const dos::Entry& target, bool sameDirectory) {
    if (sameDirectory && step.inode != 0) return target.device == step.device && target.inode == step.inode;
    const dos::Result<FileCheck> content = checkFile(target.spelling);
    if (!content) return content.error();
    return *content == step.source;
}

dos::Status dataDirectorySynced(const dos::GroupSync* group) {
    if (group != nullptr && group->method() == dos::SyncMethod::FileSystem) return {};
    return dos::syncDirectory(kDataDirectory);
}

// The old name is taken: by the letter itself where a link was made and the
// old name not yet removed, else by another file, and the letter goes aside.
dos::Status setAsideTaken(const FileStep& step, const dos::Entry& target, const RenameSite& site,
                          const dos::GroupSync* group) {
    const dos::Result<dos::Entry> old = dos::queryAsSpelt(step.path);
    if (!old) return old.error();
    if (old->found == dos::Found::Exists && old->device == target.device && old->inode == target.inode) {
        if (const dos::Status removed = dos::deleteFile(target.spelling); !removed) return removed;
        return dataDirectorySynced(group);
    }
    const dos::Error taken{dos::Op::Rename, EEXIST, target.spelling, step.path};
    if (site.runFolder.empty()) return taken;
    dos::Result<std::optional<Place>> place = placeOf(site.runFolder + "/" + step.path);
    if (!place) return place.error();
    if (!*place) return taken;
    const Place& aside = **place;
    if (const dos::Status moved = dos::moveIntoFolder(target.spelling, aside.folder, aside.name); !moved) return moved;
    if (const dos::Status entered = synced(aside.folder, group); !entered) return entered;
    diagnose(step.path + " is taken, so its mail, found under " + target.spelling + ", was set aside as " +
             site.runFolder + "/" + step.path);
    return {};
}

}  // namespace

std::string runFolderOf(const JournalContents& contents) {
    for (const FileStep& step : contents.fileSteps) {
        if (step.kind == StepKind::Folder && std::count(step.path.begin(), step.path.end(), '/') == 1) return step.path;
    }
    return "";
}

dos::Status undoRename(const FileStep& step, const RenameSite& site, const dos::GroupSync* group) {
    if (!bareName(step.name)) return notOurs(step.name);
    if (!bareName(step.path)) return notOurs(step.path);
    const dos::Result<dos::Entry> target = dos::query(step.name);
    if (!target) return target.error();
    if (!target->exists()) {
        const dos::Result<dos::Entry> old = dos::query(step.path);
        if (!old) return old.error();
        // The game may delete mail; the players matter more than a letter.
        if (!old->exists()) diagnose(step.path + " is gone: neither it nor " + step.name + " exists");
        return {};
    }
    if (target->found != dos::Found::Exists || target->type != dos::Type::File) return {};
    const dos::Result<bool> ours = isRenamedLetter(step, *target, site.sameDirectory);
    if (!ours) return ours.error();
    if (!*ours) return {};
    const dos::Status back = dos::renameFile(target->spelling, step.path);
    if (back) return dataDirectorySynced(group);
    if (back.error().err != EEXIST) return back;
    return setAsideTaken(step, *target, site, group);
}

dos::Result<bool> holdsSetAsideLetters(const JournalContents& contents, const RenameSite& site) {
    std::optional<Place> folder;
    for (const FileStep& step : contents.fileSteps) {
        if (step.kind != StepKind::Renamed || !bareName(step.path) || site.runFolder.empty()) continue;
        if (!folder) {
            dos::Result<std::optional<Place>> place = placeOf(site.runFolder + "/" + step.path);
            if (!place) return place.error();
            if (!*place) return false;
            folder = std::move(**place);
        }
        const dos::Result<bool> there = dos::existsInFolder(folder->folder, step.path);
        if (!there) return there.error();
        if (*there) return true;
    }
    return false;
}

dos::Status undoFileStep(const FileStep& step, const dos::GroupSync* group) {
    if (step.kind == StepKind::Folder) return removeMadeFolder(step.path);
    if (step.kind == StepKind::Placed) return undoPlacement(step, group);
    if (step.kind == StepKind::Kept) return undoKept(step, group);
    dos::Result<std::optional<Place>> place = fileOf(step);
    if (!place) return place.error();
    if (!*place) return {};
    Place& at = **place;
    const dos::Result<bool> there = dos::existsInFolder(at.folder, at.name);
    if (!there) return there.error();
    if (!*there) return {};
    if (const dos::Status back = dos::moveOutOfFolder(at.folder, at.name, step.name); !back) return back;
    return synced(at.folder, group);
}

// The held files of a run lie in one folder, opened once for them all. A
// file placed by a rename has left it already.
std::vector<std::string> dropHeldFiles(const JournalContents& contents) {
    std::vector<std::string> problems;
    const auto stays = [&problems](const std::string& path, const dos::Error& why) {
        problems.push_back(path + " stays: " + dos::describe(why));
    };
    std::set<std::string> renamedAway;
    for (const FileStep& step : contents.fileSteps) {
        if (step.kind == StepKind::Placed && step.byRename) renamedAway.insert(step.path);
    }
    bool anySetAside = false;
    std::optional<Place> folder;
    std::string folderPath;
    for (const FileStep& step : contents.fileSteps) {
        anySetAside = anySetAside || step.kind == StepKind::SetAside || step.kind == StepKind::Kept;
        if (step.kind != StepKind::Held || renamedAway.count(step.path) != 0) continue;
        const std::string parent = step.path.substr(0, step.path.rfind('/'));
        if (!folder || parent != folderPath || !componentsOf(step.path) || step.name.find_first_of("/\\") != std::string::npos) {
            dos::Result<std::optional<Place>> place = fileOf(step);
            if (!place) {
                stays(step.path, place.error());
                continue;
            }
            folder = std::move(*place);
            folderPath = parent;
            if (!folder) continue;
        }
        const std::string name = step.path.substr(step.path.rfind('/') + 1);
        const dos::Status deleted = dos::deleteInFolder(folder->folder, name);
        if (!deleted && !gone(deleted)) stays(step.path, deleted.error());
    }
    folder.reset();
    for (std::size_t at = contents.fileSteps.size(); at-- > 0;) {
        if (contents.fileSteps.kindAt(at) != StepKind::Folder) continue;
        const std::string path = contents.fileSteps[at].path;
        const dos::Status removed = removeMadeFolder(path);
        if (removed) continue;
        // Set-aside mail keeps its folders, and its lines have named them already.
        const bool stillHolds = removed.error().err == ENOTEMPTY || removed.error().err == EEXIST;
        if (!(stillHolds && anySetAside)) stays(path, removed.error());
    }
    return problems;
}
