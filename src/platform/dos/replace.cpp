#include "platform/dos/replace.h"

#include <cerrno>
#include <string>
#include <utility>

#include "platform/dos/changes.h"
#include "platform/dos/directory.h"
#include "platform/dos/path.h"
#include "platform/dos/query.h"

namespace dos {

namespace {

// Enough for a kill's leftover and a late writer; a name that keeps coming
// back is someone else's doing, and refused.
constexpr int kSideTries = 3;

// The caller holds the directory for itself (the data directory's lock), so
// a regular file under the side name is its own, left by a kill. It is
// unlinked, not emptied: another name of that file keeps its bytes. A
// symbolic link there is nobody's side file; unlinked, it leads nowhere.
Status clearSide(const std::string& side) {
    const Result<Entry> entry = query(side);
    if (!entry) return entry.error();
    if (!entry->exists()) return {};
    const bool removable = entry->type == Type::File || entry->type == Type::Symlink;
    if (entry->found != Found::Exists || !removable) return Error{Op::Open, EEXIST, side, {}};
    return deleteFile(side);
}

// As opening the file for writing would be, a read-only target is refused before anything is made.
Status writable(const std::string& path) {
    const Result<Entry> entry = query(path);
    if (!entry) return entry.error();
    if (entry->exists() && entry->readOnly) return Error{Op::Open, EACCES, path, {}};
    return {};
}

Result<File> makeSide(const std::string& side, OpenMode mode) {
    if (mode != OpenMode::CreateBinary && mode != OpenMode::CreateText) return Error{Op::Open, EINVAL, side, {}};
    for (int tries = 1;; ++tries) {
        if (const Status cleared = clearSide(side); !cleared) return cleared.error();
        Result<File> file = openFile(side, mode);
        if (file || file.error().err != EEXIST || tries == kSideTries) return file;
    }
}

Status writeSide(File& file, const ContentWriter& write) {
    Status written = write(file);
    if (written) written = file.sync();
    return written;
}

// The side file written and on disk, open still; nothing left under its name on failure.
Result<File> writtenSide(const std::string& side, OpenMode mode, const ContentWriter& write) {
    Result<File> file = makeSide(side, mode);
    if (!file) return file;
    if (const Status written = writeSide(*file, write); !written) {
        (void)file->close();
        (void)deleteFile(side);
        return written.error();
    }
    return file;
}

Status putInPlace(const std::string& side, const std::string& path, std::string_view directory) {
    if (const Status replaced = replaceFile(side, path); !replaced) {
        (void)deleteFile(side);
        return replaced;
    }
    return syncDirectory(directory);
}

struct Paths {
    std::string target;
    std::string side;
};

Result<Paths> readyPaths(std::string_view directory, std::string_view name, std::string_view sideName) {
    const std::string dir(directory);
    Paths paths{detail::joinPath(dir, std::string(name)), detail::joinPath(dir, std::string(sideName))};
    if (const Status ready = writable(paths.target); !ready) return ready.error();
    return paths;
}

}  // namespace

Status replaceWithContent(std::string_view directory, std::string_view name, std::string_view sideName, OpenMode mode,
                          const ContentWriter& write, const SideCheck& check) {
    const Result<Paths> paths = readyPaths(directory, name, sideName);
    if (!paths) return paths.error();
    Result<File> file = writtenSide(paths->side, mode, write);
    if (!file) return file.error();
    Status ready = file->close();
    if (ready && check) ready = check(paths->side);
    if (!ready) {
        (void)deleteFile(paths->side);
        return ready;
    }
    return putInPlace(paths->side, paths->target, directory);
}

Result<File> replaceKeepingOpen(std::string_view directory, std::string_view name, std::string_view sideName,
                                OpenMode mode, const ContentWriter& write) {
    const Result<Paths> paths = readyPaths(directory, name, sideName);
    if (!paths) return paths.error();
    Result<File> file = writtenSide(paths->side, mode, write);
    if (!file) return file;
    if (const Status placed = putInPlace(paths->side, paths->target, directory); !placed) return placed.error();
    file->knownAs(paths->target);
    return file;
}

// Every step before the replace fails under the side file's name or the
// target's; only the directory's sync names the directory.
bool failedAfterReplace(const Error& failure, std::string_view directory) {
    return failure.op == Op::Sync && failure.name == directory;
}

}  // namespace dos
