/*
 * Creates a run's folders on demand and moves mail files into them, journal entry first, then the
 * change, then the directory syncs. Folders nest: asking for the held or copy folder opens the
 * run's folder, which in turn opens the top one, and the handles kept as members make repeated
 * calls return at once. moveAllIn shifts a batch with one group commit and has to fill the held
 * folder before keepHeld can take a file out of it. An error returns at once without undoing
 * earlier steps, which the journal already names.
 */
#include "packer/mail/run_folders.h"

#include <cerrno>
#include <string>

#include "packer/base/names.h"

namespace {

// Makes the folder name in parent, journaled first, and puts it on disk.
dos::Result<dos::Folder> madeFolder(const dos::Folder* parent, const std::string& name, Journal& journal) {
    // A null parent stands for the data directory, so the top folder's path is its bare name and a
    // run's folder becomes "DVPACK.OLD/20261222-190412".
    const std::string path = parent == nullptr ? name : parent->path() + "/" + name;
    if (const dos::Status announced = journal.fileStep(StepKind::Folder, "", path); !announced) return announced.error();
    if (const dos::Status made = dos::makeFolder(parent, name); !made) return made.error();
    // The new name is an entry of the parent, so it is the parent that has to be synced before
    // anything relies on the folder.
    const dos::Status entered = parent == nullptr ? dos::syncDirectory(kDataDirectory) : dos::syncFolder(*parent);
    if (!entered) return entered.error();
    return dos::openFolder(parent, name);
}

// The folder when it is there, made when it is missing.
dos::Result<dos::Folder> openOrMake(const dos::Folder* parent, const std::string& name, Journal& journal) {
    dos::Result<dos::Folder> opened = dos::openFolder(parent, name);
    // Only a missing folder is made; another failure goes back to the caller as it is.
    if (opened || opened.error().err != ENOENT) return opened;
    return madeFolder(parent, name, journal);
}

}  // namespace

// Local time can repeat when clocks go back, so a stamp alone is not unique; openRunFolder numbers
// the repeats.
std::string runStamp(std::time_t started) {
    std::tm local{};
    ::localtime_r(&started, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

RunFolders::RunFolders(std::time_t started, std::string_view caseReference)
    : stamp_(runStamp(started)), topName_(dos::inCaseStyleOf(kSetAsideFolder, caseReference)) {}

// A run's folder is its own: a name an earlier run took gets the next number.
dos::Status RunFolders::openRunFolder(Journal& journal) {
    if (run_.isOpen()) return {};
    if (!top_.isOpen()) {
        dos::Result<dos::Folder> top = openOrMake(nullptr, topName_, journal);
        if (!top) return top.error();
        top_ = std::move(*top);
    }
    // With "20261222-190412" and its "-2" both taken, the third pass makes "-3". run_ is set only
    // on success, so a call after a failure searches again.
    for (int number = 1;; ++number) {
        const std::string name = number == 1 ? stamp_ : stamp_ + "-" + std::to_string(number);
        const dos::Result<bool> taken = dos::existsInFolder(top_, name);
        if (!taken) return taken.error();
        if (*taken) continue;
        dos::Result<dos::Folder> run = madeFolder(&top_, name, journal);
        if (!run) return run.error();
        run_ = std::move(*run);
        return {};
    }
}

// The run's folder was newly made by this object, so the held folder is made outright, with no
// look for an earlier one.
dos::Status RunFolders::openHeldFolder(Journal& journal) {
    if (held_.isOpen()) return {};
    if (const dos::Status opened = openRunFolder(journal); !opened) return opened;
    dos::Result<dos::Folder> held = madeFolder(&run_, kHeldFolder, journal);
    if (!held) return held.error();
    held_ = std::move(*held);
    return {};
}

dos::Status RunFolders::makeCopyFolder(Journal& journal) {
    if (copy_.isOpen()) return {};
    if (const dos::Status opened = openRunFolder(journal); !opened) return opened;
    dos::Result<dos::Folder> copy = madeFolder(&run_, kCopyFolder, journal);
    if (!copy) return copy.error();
    copy_ = std::move(*copy);
    return {};
}

dos::Result<std::string> RunFolders::moveInto(dos::Folder& folder, StepKind kind, const std::string& name,
                                              Journal& journal) {
    const std::string path = folder.path() + "/" + name;
    if (const dos::Status announced = journal.fileStep(kind, name, path); !announced) return announced.error();
    if (const dos::Status moved = dos::moveIntoFolder(name, folder, name); !moved) return moved.error();
    // Both directories hold the move: a crash must find the file in one place.
    if (const dos::Status entered = dos::syncFolder(folder); !entered) return entered.error();
    // The source directory comes second, so the file's new entry is synced before the loss of its
    // old one.
    if (const dos::Status left = dos::syncDirectory(kDataDirectory); !left) return left.error();
    return path;
}

// file(i) is called twice for each index, first to learn which folders are needed and then to
// journal, so it must give the same answer both times.
dos::Result<StepRange> RunFolders::moveAllIn(std::size_t count, const std::function<FileStep(std::size_t)>& file,
                                             Journal& journal, dos::GroupSync& group) {
    bool holding = false;
    bool settingAside = false;
    for (std::size_t i = 0; i < count; ++i) (file(i).kind == StepKind::Held ? holding : settingAside) = true;
    if (holding) {
        if (const dos::Status opened = openHeldFolder(journal); !opened) return opened.error();
    }
    if (settingAside) {
        if (const dos::Status opened = openRunFolder(journal); !opened) return opened.error();
    }
    // The folders must be open by now, since the journaled paths are built from them.
    const auto folderFor = [this](StepKind kind) -> dos::Folder& { return kind == StepKind::Held ? held_ : run_; };
    const dos::Result<StepRange> announced = journal.fileSteps(count, [&](std::size_t i) {
        FileStep step = file(i);
        step.path = folderFor(step.kind).path() + "/" + step.name;
        return step;
    });
    if (!announced) return announced;
    for (const FileStep step : *announced) {
        const dos::Status moved = dos::moveIntoFolder(step.name, folderFor(step.kind), step.name);
        // A file that is gone keeps its step in the returned range, so index i still matches
        // file(i) for the caller.
        if (!moved && moved.error().err != ENOENT) return moved.error();
    }
    // Both directories hold each move: a crash must find every file in one place.
    std::vector<const dos::Folder*> folders;
    if (holding) folders.push_back(&held_);
    if (settingAside) folders.push_back(&run_);
    if (const dos::Status synced = group.commit(kDataDirectory, folders); !synced) return synced.error();
    return announced;
}

// Needs the held folder open. The file moves up one level, from "HELD/name" in the run's folder to
// "name" beside it.
dos::Result<std::string> RunFolders::keepHeld(const std::string& name, Journal& journal) {
    if (const dos::Status opened = openRunFolder(journal); !opened) return opened.error();
    const std::string path = run_.path() + "/" + name;
    if (const dos::Status announced = journal.fileStep(StepKind::Kept, name, path); !announced) return announced.error();
    if (const dos::Status moved = dos::moveBetweenFolders(held_, name, run_, name); !moved) return moved.error();
    if (const dos::Status entered = dos::syncFolder(run_); !entered) return entered.error();
    if (const dos::Status left = dos::syncFolder(held_); !left) return left.error();
    return path;
}

dos::Result<std::string> RunFolders::setAsideUnplaced(const std::string& name, Journal& journal) {
    if (const dos::Status opened = openRunFolder(journal); !opened) return opened.error();
    return moveInto(run_, StepKind::SetAside, name, journal);
}

// The run's own folder is left out because moveInto, keepHeld and moveAllIn sync it themselves.
dos::Status RunFolders::commitPlacements(dos::GroupSync& group) {
    std::vector<const dos::Folder*> folders;
    if (held_.isOpen()) folders.push_back(&held_);
    if (copy_.isOpen()) folders.push_back(&copy_);
    return group.commit(kDataDirectory, folders);
}
