#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/faults.h"
#include "platform/dos/file.h"
#include "platform/dos/index.h"
#include "platform/dos/resolve.h"

namespace dos {

namespace {

using detail::errorOf;

// Only regular files are opened, and no open may wait: O_NONBLOCK lets a
// FIFO's open return at once (regular files ignore it), O_NOFOLLOW refuses
// a link, O_NOCTTY keeps a terminal from becoming ours.
constexpr int kCommonFlags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;

int accessFlags(OpenMode mode) {
    switch (mode) {
    case OpenMode::ReadBinary:
    case OpenMode::ReadText: return O_RDONLY;
    case OpenMode::WriteBinary:
    case OpenMode::WriteText: return O_WRONLY | O_TRUNC;
    case OpenMode::AppendBinary: return O_WRONLY | O_APPEND;
    case OpenMode::CreateBinary:
    case OpenMode::CreateText: return O_WRONLY;
    }
    return O_RDONLY;
}

// A name that was missing is made afresh, never opened if it appeared since
// the lookup, so another's file is never emptied.
int flagsFor(OpenMode mode, Found found) {
    const int flags = accessFlags(mode) | kCommonFlags;
    return found == Found::Missing ? flags | O_CREAT | O_EXCL : flags;
}

bool creating(OpenMode mode) { return mode == OpenMode::CreateBinary || mode == OpenMode::CreateText; }

int typeProblem(mode_t mode) {
    if (S_ISDIR(mode)) return EISDIR;
    if (S_ISLNK(mode)) return ELOOP;
    if (!S_ISREG(mode)) return kNotAFile;
    return 0;
}

// The type of what was opened, not only of what the lookup saw, so nothing
// put in its place meanwhile passes.
int openedTypeProblem(int fd, FileId& id) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    id = FileId{st.st_dev, st.st_ino};
    return typeProblem(st.st_mode);
}

}  // namespace

Result<File> openFile(std::string_view path, OpenMode mode) {
    if (const Injected fault = faults().enter(Kind::Open)) return errorOf(Op::Open, path, fault.err);
    const Result<detail::Resolved> found = detail::resolve(path, Op::Open);
    if (!found) return found.error();
    if (found->found == Found::Ambiguous) return errorOf(Op::Open, path, kAmbiguous);
    const bool writing = mode != OpenMode::ReadBinary && mode != OpenMode::ReadText;
    if (found->found == Found::Missing && !writing) return errorOf(Op::Open, path, ENOENT);
    if (found->found == Found::Exists) {
        // Told apart before the open, which for a FIFO would fail another way.
        if (const int err = typeProblem(found->st.st_mode)) return errorOf(Op::Open, path, err);
        // Root may write any file whatever its bits; DOS refuses a read-only one.
        if (writing && detail::isReadOnly(*found)) return errorOf(Op::Open, path, EACCES);
        if (creating(mode)) return errorOf(Op::Open, path, EEXIST);
    }
    const mode_t bits = creating(mode) ? 0600 : 0666;
    const int fd = ::open(found->path().c_str(), flagsFor(mode, found->found), bits);
    if (fd < 0) {
        const int err = errno;
        detail::directoryIndex().failed(found->dir, err);
        return errorOf(Op::Open, path, err);
    }
    FileId id;
    if (const int err = openedTypeProblem(fd, id)) {
        ::close(fd);
        return errorOf(Op::Open, path, err);
    }
    if (found->found == Found::Missing) detail::directoryIndex().added(found->dir, found->name);
    return File(fd, mode, std::string(path), id);
}

}  // namespace dos
