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

int flagsFor(OpenMode mode) {
    switch (mode) {
    case OpenMode::ReadBinary:
    case OpenMode::ReadText: return O_RDONLY;
    case OpenMode::WriteBinary:
    case OpenMode::WriteText: return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenMode::AppendBinary: return O_WRONLY | O_CREAT | O_APPEND;
    }
    return O_RDONLY;
}

}  // namespace

Result<File> openFile(std::string_view path, OpenMode mode) {
    if (const Injected fault = faults().enter(Kind::Open)) return errorOf(Op::Open, path, fault.err);
    const Result<detail::Resolved> found = detail::resolve(path, Op::Open);
    if (!found) return found.error();
    if (found->found == Found::Ambiguous) return errorOf(Op::Open, path, kAmbiguous);
    const int flags = flagsFor(mode);
    const bool writing = (flags & O_WRONLY) != 0;
    if (found->found == Found::Missing && !writing) return errorOf(Op::Open, path, ENOENT);
    if (found->found == Found::Exists && writing) {
        if (S_ISDIR(found->st.st_mode)) return errorOf(Op::Open, path, EISDIR);
        // Root may write any file whatever its bits; DOS refuses a read-only one.
        if (detail::isReadOnly(*found)) return errorOf(Op::Open, path, EACCES);
    }
    const int fd = ::open(found->path().c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return errorOf(Op::Open, path, errno);
    if (!writing) {
        // Linux opens a directory for reading; DOS refuses to open one as a file.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(fd);
            return errorOf(Op::Open, path, err);
        }
    }
    if (found->found == Found::Missing) detail::directoryIndex().added(found->dir, found->name);
    return File(fd, mode, std::string(path));
}

}  // namespace dos
