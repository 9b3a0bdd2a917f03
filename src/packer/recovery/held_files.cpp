#include "packer/recovery/held_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "packer/base/checksum.h"
#include "packer/base/diagnostics.h"
#include "packer/base/names.h"
#include "packer/game/mail_form.h"
#include "packer/recovery/run_places.h"

namespace {

// What the undo of a copy knows besides: the letters renamed from its new
// name, which may still lie there, and where the run worked.
struct Placing {
    std::vector<FileStep> waiting;
    RenameSite site;
};

bool gone(const dos::Status& status) { return !status && status.error().err == ENOENT; }

// The run's copy folder holds nothing but the copies the run made there,
// journaled or not yet: whatever of them is left goes with the folder.
dos::Status emptyCopyFolder(const std::string& path, const Place& at) {
    const std::optional<std::vector<std::string>> parts = componentsOf(path);
    if (!parts || parts->size() != 3 || parts->back() != kCopyFolder) return {};
    dos::Result<dos::Folder> copies = dos::openFolder(at.parent(), at.name);
    if (!copies) return copies.error().err == ENOENT ? dos::Status{} : dos::Status{copies.error()};
    // Only names are taken from the listing: each goes from the folder opened.
    const dos::Result<dos::Listing> listing = dos::listDirectory(path);
    if (!listing) return listing.error();
    for (const dos::Listed& entry : listing->entries) {
        if (entry.type != dos::Type::File) continue;
        if (const dos::Status deleted = dos::deleteInFolder(*copies, entry.name); !deleted && !gone(deleted)) return deleted;
    }
    return {};
}

dos::Status removeMadeFolder(const std::string& path) {
    dos::Result<std::optional<Place>> place = placeOf(path);
    if (!place) return place.error();
    if (!*place) return {};
    const Place& at = **place;
    if (const dos::Status emptied = emptyCopyFolder(path, at); !emptied) return emptied;
    const dos::Status removed = dos::removeFolder(at.parent(), at.name);
    // Not a folder: the run's mkdir found that name taken, and it is not the run's to remove.
    if (gone(removed) || (!removed && removed.error().err == ENOTDIR)) return {};
    if (!removed) return removed;
    return at.parent() == nullptr ? dos::syncDirectory(kDataDirectory) : dos::syncFolder(at.folder);
}

// The file's bytes, or nullopt once it is found longer than most: what is
// read while the recovery holds off signals stays bounded.
dos::Result<std::optional<std::string>> contentOf(dos::Result<dos::File> file, std::uint64_t most) {
    if (!file) return file.error();
    std::string content;
    std::uint8_t chunk[4096];
    while (content.size() <= most) {
        const std::size_t asked =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, most + 1 - content.size()));
        const dos::Result<std::size_t> got = file->read(std::span<std::uint8_t>(chunk, asked));
        if (!got) return got.error();
        if (*got == 0) return std::optional<std::string>(std::move(content));
        content.append(reinterpret_cast<const char*>(chunk), *got);
    }
    return std::optional<std::string>{};
}

// Whether the file at name is the text copy of the held file, or the start
// of it, as a copy cut off leaves it. A held letter is no larger than any
// letter, and its copy at most twice its size (a CR before every LF).
dos::Result<bool> isCopyOf(const Place& held, const std::string& name) {
    const dos::Result<std::optional<std::string>> text =
        contentOf(dos::openInFolder(held.folder, held.name, dos::OpenMode::ReadText), kLargestLetter);
    if (!text) return text.error();
    if (!*text) return false;
    const dos::Result<std::optional<std::string>> found =
        contentOf(dos::openFile(name, dos::OpenMode::ReadBinary), 2 * (*text)->size());
    if (!found) return found.error();
    if (!*found) return false;
    std::string copy;
    for (const char c : **text) {
        if (c == '\n') copy += '\r';
        copy += c;
    }
    return copy.compare(0, (*found)->size(), **found) == 0;
}

// The placed file, found under its new name, back into its held place.
dos::Status takeBackRenamed(const FileStep& step, const Place& held, const dos::Entry& target,
                            const dos::GroupSync* group) {
    if (target.size != step.source.size) return {};
    const dos::Result<FileCheck> content = checkFile(target.spelling);
    if (!content) return content.error();
    if (*content != step.source) return {};
    if (const dos::Status back = dos::moveIntoFolder(target.spelling, held.folder, held.name); !back) return back;
    return synced(held.folder, group);
}

// A file that may be a letter waiting for its rename as well as the start
// of the copy goes into the run's folder: under that number it could give a
// player another's mail, and deleted it could lose one.
dos::Status setAsideEither(const dos::Entry& target, const FileStep& letter, const std::string& orElse,
                           const RenameSite& site, const dos::GroupSync* group) {
    const dos::Error kept{dos::Op::Delete, EEXIST, target.spelling, {}};
    if (site.runFolder.empty()) return kept;
    dos::Result<std::optional<Place>> place = placeOf(site.runFolder + "/" + target.spelling);
    if (!place) return place.error();
    if (!*place) return kept;
    const Place& aside = **place;
    if (const dos::Status moved = dos::moveIntoFolder(target.spelling, aside.folder, aside.name); !moved) return moved;
    if (const dos::Status entered = synced(aside.folder, group); !entered) return entered;
    diagnose(target.spelling + " may be the mail of " + letter.path + " or " + orElse + ", so it was set aside as " +
             site.runFolder + "/" + target.spelling);
    return {};
}

// Whether the file at the copy's new name is a letter still waiting there
// for its rename: in the run's own directory known by its identity, in a
// copy of it only by its content, which the start of the copy may share.
enum class Waiting { No, Yes, Perhaps };

dos::Result<Waiting> waitingLetter(const dos::Entry& target, const std::vector<FileStep>& waiting,
                                   const RenameSite& site, const FileStep*& which) {
    for (const FileStep& letter : waiting) {
        which = &letter;
        if (site.sameDirectory && letter.inode != 0) {
            if (target.device == letter.device && target.inode == letter.inode) return Waiting::Yes;
            continue;
        }
        if (target.size != letter.source.size) continue;
        const dos::Result<FileCheck> content = checkFile(target.spelling);
        if (!content) return content.error();
        if (*content == letter.source) return Waiting::Perhaps;
    }
    return Waiting::No;
}

dos::Status takeBackCopy(const FileStep& step, const Place& held, const dos::Entry& target, const Placing& placing,
                         const dos::GroupSync* group) {
    const dos::Result<bool> ours = isCopyOf(held, target.spelling);
    if (!ours) return ours.error();
    if (!*ours) return {};
    const FileStep* letter = nullptr;
    const dos::Result<Waiting> waiting = waitingLetter(target, placing.waiting, placing.site, letter);
    if (!waiting) return waiting.error();
    if (*waiting == Waiting::Yes) return {};
    if (*waiting == Waiting::Perhaps) {
        return setAsideEither(target, *letter, "the start of the copy of " + step.path, placing.site, group);
    }
    if (const dos::Status removed = dos::deleteFile(target.spelling); !removed) return removed;
    if (group != nullptr && group->method() == dos::SyncMethod::FileSystem) return {};
    return dos::syncDirectory(kDataDirectory);
}

// A copy made whole before its placement: the run's by which file it is,
// whatever a power cut left of its bytes; where the file system keeps birth
// times, a later file given the same inode number is not it.
dos::Result<bool> isMadeCopy(const FileStep& step, const dos::Entry& target) {
    if (target.device != step.device || target.inode != step.inode) return false;
    if (step.birth == 0) return true;
    dos::Result<dos::File> file = dos::openFile(target.spelling, dos::OpenMode::ReadBinary);
    if (!file) return file.error();
    const dos::Result<std::uint64_t> birth = file->birth();
    const dos::FileId opened = file->id();
    (void)file->close();
    if (!birth) return birth.error();
    return opened == dos::FileId{step.device, step.inode} && *birth == step.birth;
}

// In the run's own directory a copy made whole first is known without a
// read; any other file under its number is not the run's.
dos::Status takeBackMadeCopy(const FileStep& step, const dos::Entry& target, const dos::GroupSync* group) {
    const dos::Result<bool> ours = isMadeCopy(step, target);
    if (!ours) return ours.error();
    if (!*ours) return {};
    if (const dos::Status removed = dos::deleteFile(target.spelling); !removed) return removed;
    return dataDirectorySynced(group);
}

// The held file is in its place exactly when a rename never took it, or a
// copy was made from it.
dos::Status undoPlacement(const FileStep& step, const Placing& placing, const dos::GroupSync* group) {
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
    if (*there && step.byRename) {
        // Half moved either way: the held file keeps its place, the new name goes.
        const dos::Result<bool> both = isSameFile(held, *target);
        if (!both) return both.error();
        if (!*both) return {};
        if (const dos::Status removed = dos::deleteFile(target->spelling); !removed) return removed;
        return dataDirectorySynced(group);
    }
    if (*there != !step.byRename) return {};
    if (target->found != dos::Found::Exists || target->type != dos::Type::File) return {};
    if (step.byRename) return takeBackRenamed(step, held, *target, group);
    if (!step.copyPath.empty() && placing.site.sameDirectory) return takeBackMadeCopy(step, *target, group);
    return takeBackCopy(step, held, *target, placing, group);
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
    const dos::Result<std::optional<dos::FileId>> keptId = dos::identifyInFolder(kept.folder, kept.name);
    if (!keptId) return keptId.error();
    const dos::Result<std::optional<dos::FileId>> heldId = dos::identifyInFolder(*held, kept.name);
    if (!heldId) return heldId.error();
    if (*keptId && *heldId && **keptId == **heldId) {
        // Half moved: the held name stays, the kept one goes.
        if (const dos::Status removed = dos::deleteInFolder(kept.folder, kept.name); !removed) return removed;
        return synced(kept.folder, group);
    }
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
    if (target.size != step.source.size) return false;
    const dos::Result<FileCheck> content = checkFile(target.spelling);
    if (!content) return content.error();
    return *content == step.source;
}

// The old name is taken: by the letter itself where a link was made and the
// old name not yet removed, else by another file, and the letter goes aside.
// In a copy of the directory a letter alike, still waiting under the new name
// for its own rename, is told from it by nothing: it goes aside under its
// own number, named as either.
dos::Status setAsideTaken(const FileStep& step, const dos::Entry& target, const std::vector<FileStep>& waiting,
                          const RenameSite& site, const dos::GroupSync* group) {
    const dos::Result<dos::Entry> old = dos::queryAsSpelt(step.path);
    if (!old) return old.error();
    if (old->found == dos::Found::Exists && old->device == target.device && old->inode == target.inode) {
        if (const dos::Status removed = dos::deleteFile(target.spelling); !removed) return removed;
        return dataDirectorySynced(group);
    }
    const FileStep* letter = nullptr;
    const dos::Result<Waiting> alike = waitingLetter(target, waiting, site, letter);
    if (!alike) return alike.error();
    if (*alike == Waiting::Yes) return {};
    if (*alike == Waiting::Perhaps) return setAsideEither(target, *letter, "of " + step.path, site, group);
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

// The name is taken, as by the file's case twin put back first (one name in
// DOS terms): the file stays where it is, for the operator to see to.
dos::Status leftAside(const FileStep& step) {
    const dos::Result<dos::Entry> taken = dos::query(step.name);
    if (!taken) return taken.error();
    diagnose(step.name + " can't go back: its name is taken by " + taken->spelling + ", so it stays in " + step.path);
    return {};
}

bool isAside(StepKind kind) { return kind == StepKind::Held || kind == StepKind::SetAside; }

// Whether an undo left the file of a held or set-aside step where the run put it.
dos::Result<bool> stillAside(const FileStep& step) {
    if (!isAside(step.kind)) return false;
    dos::Result<std::optional<Place>> place = fileOf(step);
    if (!place) return place.error();
    if (!*place) return false;
    return dos::existsInFolder((*place)->folder, (*place)->name);
}

// Whether a case twin, still aside, can't have its own spelling back: then
// neither goes back, so the pair stays together.
dos::Result<bool> twinBlocked(const std::vector<FileStep>& twins) {
    for (const FileStep& twin : twins) {
        const dos::Result<bool> aside = stillAside(twin);
        if (!aside) return aside.error();
        if (!*aside) continue;
        const dos::Result<dos::Entry> own = dos::queryAsSpelt(twin.name);
        if (!own) return own.error();
        if (own->exists()) return true;
    }
    return false;
}

// A held or set-aside file back under its own name. Case twins (both names
// were there before the run) each go back as spelt, both or neither.
dos::Status putBack(const FileStep& step, const std::vector<FileStep>& twins, const dos::GroupSync* group) {
    dos::Result<std::optional<Place>> place = fileOf(step);
    if (!place) return place.error();
    if (!*place) return {};
    Place& at = **place;
    const dos::Result<bool> there = dos::existsInFolder(at.folder, at.name);
    if (!there) return there.error();
    if (!*there) return {};
    const dos::Result<dos::Entry> own = dos::queryAsSpelt(step.name);
    if (!own) return own.error();
    const dos::Result<bool> both = isSameFile(at, *own);
    if (!both) return both.error();
    // Half moved either way: the file keeps its own name, the folder's goes.
    if (*both) {
        if (const dos::Status removed = dos::deleteInFolder(at.folder, at.name); !removed) return removed;
        return synced(at.folder, group);
    }
    if (!twins.empty()) {
        const dos::Result<bool> blocked = twinBlocked(twins);
        if (!blocked) return blocked.error();
        if (own->exists() || *blocked) return leftAside(step);
    }
    const dos::Status back = twins.empty() ? dos::moveOutOfFolder(at.folder, at.name, step.name)
                                           : dos::moveOutOfFolderAsSpelt(at.folder, at.name, step.name);
    if (back) return synced(at.folder, group);
    if (back.error().err != EEXIST) return back;
    // Only a name that is there keeps the file aside: a failing disk says EEXIST too.
    const dos::Result<dos::Entry> now = dos::query(step.name);
    if (!now) return now.error();
    if (!now->exists()) return back;
    return leftAside(step);
}

// A letter this undo set aside under its own number, as it may have been
// another's, lies in the run's folder, named already: it is not gone.
dos::Result<bool> lyingAside(const std::string& name, const RenameSite& site) {
    if (site.runFolder.empty()) return false;
    dos::Result<std::optional<Place>> place = placeOf(site.runFolder + "/" + name);
    if (!place) return place.error();
    if (!*place) return false;
    return dos::existsInFolder((*place)->folder, (*place)->name);
}

dos::Status undoRenameAmong(const FileStep& step, const std::vector<FileStep>& waiting, const RenameSite& site,
                            const dos::GroupSync* group) {
    if (!bareName(step.name)) return notOurs(step.name);
    if (!bareName(step.path)) return notOurs(step.path);
    const dos::Result<dos::Entry> target = dos::query(step.name);
    if (!target) return target.error();
    if (!target->exists()) {
        const dos::Result<dos::Entry> old = dos::query(step.path);
        if (!old) return old.error();
        if (old->exists()) return {};
        const dos::Result<bool> aside = lyingAside(step.path, site);
        if (!aside) return aside.error();
        // The game may delete mail; the players matter more than a letter.
        if (!*aside) diagnose(step.path + " is gone: neither it nor " + step.name + " exists");
        return {};
    }
    if (target->found != dos::Found::Exists || target->type != dos::Type::File) return {};
    const dos::Result<bool> ours = isRenamedLetter(step, *target, site.sameDirectory);
    if (!ours) return ours.error();
    if (!*ours) return {};
    const dos::Status back = dos::renameFile(target->spelling, step.path);
    if (back) return dataDirectorySynced(group);
    if (back.error().err != EEXIST) return back;
    return setAsideTaken(step, *target, waiting, site, group);
}

// The letters renamed from a step's new name, in the order journaled.
std::vector<FileStep> renamedFrom(const FileSteps& steps, const std::string& name) {
    std::vector<FileStep> waiting;
    for (const FileStep& other : steps) {
        if (other.kind == StepKind::Renamed && dos::sameName(other.path, name)) waiting.push_back(other);
    }
    return waiting;
}

}  // namespace

std::string runFolderOf(const JournalContents& contents) {
    for (const FileStep& step : contents.fileSteps) {
        if (step.kind == StepKind::Folder && std::count(step.path.begin(), step.path.end(), '/') == 1) return step.path;
    }
    return "";
}

dos::Status undoRename(const FileStep& step, const RenameSite& site, const dos::GroupSync* group) {
    return undoRenameAmong(step, {}, site, group);
}

dos::Status undoFileStep(const FileStep& step, const dos::GroupSync* group) {
    if (step.kind == StepKind::Folder) return removeMadeFolder(step.path);
    if (step.kind == StepKind::Placed) return undoPlacement(step, Placing{}, group);
    if (step.kind == StepKind::Kept) return undoKept(step, group);
    return putBack(step, {}, group);
}

dos::Status undoFileStepAt(const FileSteps& steps, std::size_t at, const RenameSite& site, const dos::GroupSync* group) {
    const FileStep step = steps[at];
    if (step.kind == StepKind::Renamed) return undoRenameAmong(step, renamedFrom(steps, step.name), site, group);
    if (step.kind == StepKind::Placed) return undoPlacement(step, Placing{renamedFrom(steps, step.name), site}, group);
    if (!isAside(step.kind)) return undoFileStep(step, group);
    std::vector<FileStep> twins;
    for (const FileStep& other : steps) {
        if (isAside(other.kind) && other.name != step.name && dos::sameName(other.name, step.name)) twins.push_back(other);
    }
    return putBack(step, twins, group);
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
