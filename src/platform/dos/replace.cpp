#include "platform/dos/replace.h"

#include <cerrno>
#include <string>

#include "platform/dos/changes.h"
#include "platform/dos/directory.h"
#include "platform/dos/path.h"
#include "platform/dos/query.h"

namespace dos {

namespace {

// The caller holds the directory for itself (the data directory's lock), so
// a regular file under the side name is its own, left by a kill.
Status clearSide(const std::string& side) {
    const Result<Entry> entry = query(side);
    if (!entry) return entry.error();
    if (!entry->exists()) return {};
    if (entry->found != Found::Exists || entry->type != Type::File) return Error{Op::Open, EEXIST, side, {}};
    return deleteFile(side);
}

// As opening the file for writing would be, a read-only target is refused before anything is made.
Status writable(const std::string& path) {
    const Result<Entry> entry = query(path);
    if (!entry) return entry.error();
    if (entry->exists() && entry->readOnly) return Error{Op::Open, EACCES, path, {}};
    return {};
}

Status writeSide(const std::string& side, OpenMode mode, const ContentWriter& write) {
    Result<File> file = openFile(side, mode);
    if (!file) return file.error();
    Status written = write(*file);
    if (written) written = file->sync();
    const Status closed = file->close();
    return written ? closed : written;
}

}  // namespace

Status replaceWithContent(std::string_view directory, std::string_view name, std::string_view sideName,
                          OpenMode mode, const ContentWriter& write) {
    const std::string dir(directory);
    const std::string path = detail::joinPath(dir, std::string(name));
    const std::string side = detail::joinPath(dir, std::string(sideName));
    if (const Status ready = writable(path); !ready) return ready;
    if (const Status cleared = clearSide(side); !cleared) return cleared;
    Status replaced = writeSide(side, mode, write);
    if (replaced) replaced = replaceFile(side, path);
    if (!replaced) {
        (void)deleteFile(side);
        return replaced;
    }
    return syncDirectory(directory);
}

// Every step before the replace fails under the side file's name or the
// target's; only the directory's sync names the directory.
bool failedAfterReplace(const Error& failure, std::string_view directory) {
    return failure.op == Op::Sync && failure.name == directory;
}

}  // namespace dos
