#include "platform/dos/no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/faults.h"

namespace dos::detail {

namespace {

// A fallback step as the fault layer may fail it: 0 or the errno.
int injected(Kind kind) {
    const Injected fault = faults().enter(kind);
    return fault ? fault.err : 0;
}

// The folder that holds to, relative to toDir.
std::string folderOf(const std::string& to) {
    const std::size_t cut = to.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : to.substr(0, cut);
}

// The new name on disk before the old one goes: a lost cache could
// otherwise keep the removal and lose the link, and the file with it.
int syncFolderOf(int toDir, const std::string& to) {
    if (const int err = injected(Kind::Fallback)) return err;
    const int fd = ::openat(toDir, folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

int linkThenUnlink(int fromDir, const std::string& from, int toDir, const std::string& to) {
    // A directory can't be linked: it fails here, never moves half-way.
    if (const int err = injected(Kind::Fallback)) return err;
    if (::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) return errno;
    int err = syncFolderOf(toDir, to);
    if (err == 0) err = injected(Kind::Fallback);
    if (err == 0 && ::unlinkat(fromDir, from.c_str(), 0) != 0) err = errno;
    if (err != 0) ::unlinkat(toDir, to.c_str(), 0);
    return err;
}

}  // namespace

int moveWithoutReplacing(int fromDir, const std::string& from, int toDir, const std::string& to) {
    int err = injected(Kind::NoReplace);
    if (err == 0 && ::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (err == 0) err = errno;
    if (err != EINVAL && err != ENOSYS) return err;
    return linkThenUnlink(fromDir, from, toDir, to);
}

}  // namespace dos::detail
