#include "platform/dos/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/faults.h"
#include "platform/dos/path.h"
#include "platform/dos/resolve.h"

namespace dos {

namespace {

using detail::errorOf;

Type typeOf(mode_t mode) {
    if (S_ISREG(mode)) return Type::File;
    if (S_ISDIR(mode)) return Type::Directory;
    if (S_ISLNK(mode)) return Type::Symlink;
    return Type::Other;
}

// d_type where the file system gives it, else the entry's own lstat.
Type typeOf(int dirFd, const dirent& entry) {
    switch (entry.d_type) {
    case DT_REG: return Type::File;
    case DT_DIR: return Type::Directory;
    case DT_LNK: return Type::Symlink;
    case DT_UNKNOWN: break;
    default: return Type::Other;
    }
    struct stat st {};
    if (::fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Type::Other;
    return typeOf(st.st_mode);
}

bool isDotOrDotDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

Result<std::string> systemPath(std::string_view dir) {
    if (dir.empty()) return std::string(".");
    const Result<detail::Resolved> found = detail::resolve(dir, Op::List);
    if (!found) return found.error();
    if (found->found == Found::Missing) return errorOf(Op::List, dir, ENOENT);
    if (found->found == Found::Ambiguous) return errorOf(Op::List, dir, kAmbiguous);
    return found->path();
}

// Reads the stream to its end and closes it.
Result<Listing> listStream(DIR* stream, std::string_view dir, const std::function<bool(std::string_view)>& keep) {
    Listing listing;
    struct stat st {};
    if (::fstat(::dirfd(stream), &st) == 0) {
        listing.device = st.st_dev;
        listing.inode = st.st_ino;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (!isDotOrDotDot(entry->d_name) && keep(entry->d_name)) {
            listing.entries.push_back({entry->d_name, typeOf(::dirfd(stream), *entry)});
        }
        errno = 0;
    }
    const int err = errno;
    ::closedir(stream);
    if (err != 0) return errorOf(Op::List, dir, err);
    return listing;
}

}  // namespace

Result<Listing> listDirectory(std::string_view dir) {
    return listDirectory(dir, [](std::string_view) { return true; });
}

Result<Listing> listDirectory(std::string_view dir, const std::function<bool(std::string_view)>& keep) {
    if (const Injected fault = faults().enter(Kind::List)) return errorOf(Op::List, dir, fault.err);
    const Result<std::string> path = systemPath(dir);
    if (!path) return path.error();
    DIR* stream = ::opendir(path->c_str());
    if (stream == nullptr) return errorOf(Op::List, dir, errno);
    return listStream(stream, dir, keep);
}

// A descriptor of its own, read from the start: the folder's stays where it is.
Result<Listing> listFolder(const Folder& folder, const std::function<bool(std::string_view)>& keep) {
    if (const Injected fault = faults().enter(Kind::List)) return errorOf(Op::List, folder.path(), fault.err);
    const int fd = ::openat(detail::descriptorOf(&folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errorOf(Op::List, folder.path(), errno);
    DIR* stream = ::fdopendir(fd);
    if (stream == nullptr) {
        const int err = errno;
        ::close(fd);
        return errorOf(Op::List, folder.path(), err);
    }
    return listStream(stream, folder.path(), keep);
}

}  // namespace dos
