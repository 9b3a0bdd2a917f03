/*
 * Reads a directory once and returns the entries a filter accepts. A DOS path is first resolved to
 * its spelling on disk and opened, while a folder already held is reopened through its descriptor;
 * both then meet in one loop that reads the stream and closes it. Types come from the directory
 * read itself where possible, and identity, size and times from a further look at each kept entry
 * when versions are asked for.
 */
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
    // Reached only for DT_UNKNOWN. An entry that can't be examined is still listed, as Other.
    struct stat st {};
    if (::fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Type::Other;
    return typeOf(st.st_mode);
}

// Widened before the multiplication: 2 s and 5 ns give 2'000'000'005.
std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

// False when the entry is gone since the directory was read.
bool lookAt(int dirFd, Listed& listed) {
    struct stat st {};
    if (::fstatat(dirFd, listed.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    listed.type = typeOf(st.st_mode);
    listed.id = FileId{st.st_dev, st.st_ino};
    // The change time is used because a program can set the modification time back, but not this
    // one.
    listed.version = FileVersion{static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_ctim)};
    listed.modified = nanoseconds(st.st_mtim);
    return true;
}

bool isDotOrDotDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

Result<std::string> systemPath(std::string_view dir) {
    if (dir.empty()) return std::string(".");
    const Result<detail::Resolved> found = detail::resolve(dir, Op::List);
    if (!found) return found.error();
    // The lookup succeeds for a missing or ambiguous name, so both outcomes are turned into errors
    // here.
    if (found->found == Found::Missing) return errorOf(Op::List, dir, ENOENT);
    if (found->found == Found::Ambiguous) return errorOf(Op::List, dir, kAmbiguous);
    return found->path();
}

// Reads the stream to its end and closes it; withVersions: each kept entry looked at too.
Result<Listing> listStream(DIR* stream, std::string_view dir, const std::function<bool(std::string_view)>& keep,
                           bool withVersions) {
    Listing listing;
    struct stat st {};
    // If this fails, device and inode stay 0 and the listing goes on.
    if (::fstat(::dirfd(stream), &st) == 0) {
        listing.device = st.st_dev;
        listing.inode = st.st_ino;
    }
    // readdir returns null both at the end and on an error; only errno tells them apart, so it
    // must be 0 before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (!isDotOrDotDot(entry->d_name) && keep(entry->d_name)) {
            Listed listed;
            // Copied, as the next readdir may overwrite the entry.
            listed.name = entry->d_name;
            if (!withVersions) listed.type = typeOf(::dirfd(stream), *entry);
            // Relative to the open stream, so a directory renamed during the read doesn't matter.
            if (!withVersions || lookAt(::dirfd(stream), listed)) listing.entries.push_back(std::move(listed));
        }
        // The filter or the look at the entry may have set errno, which would otherwise pass for a
        // read error at the end.
        errno = 0;
    }
    // Saved before closedir can change it.
    const int err = errno;
    ::closedir(stream);
    // A read that breaks off returns the error alone, not the entries gathered so far.
    if (err != 0) return errorOf(Op::List, dir, err);
    return listing;
}

Result<Listing> readListing(std::string_view dir, const std::function<bool(std::string_view)>& keep, bool withVersions) {
    if (const Injected fault = faults().enter(Kind::List)) return errorOf(Op::List, dir, fault.err);
    const Result<std::string> path = systemPath(dir);
    if (!path) return path.error();
    DIR* stream = ::opendir(path->c_str());
    if (stream == nullptr) return errorOf(Op::List, dir, errno);
    return listStream(stream, dir, keep, withVersions);
}

}  // namespace

Result<Listing> listDirectory(std::string_view dir) {
    return listDirectory(dir, [](std::string_view) { return true; });
}

Result<Listing> listDirectory(std::string_view dir, const std::function<bool(std::string_view)>& keep) {
    return readListing(dir, keep, false);
}

Result<Listing> listWithVersions(std::string_view dir, const std::function<bool(std::string_view)>& keep) {
    return readListing(dir, keep, true);
}

// A descriptor of its own, read from the start: the folder's stays where it is.
Result<Listing> listFolder(const Folder& folder, const std::function<bool(std::string_view)>& keep) {
    if (const Injected fault = faults().enter(Kind::List)) return errorOf(Op::List, folder.path(), fault.err);
    // Opening "." anew gives a separate read position; a duplicated descriptor would share the
    // folder's.
    const int fd = ::openat(detail::descriptorOf(&folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errorOf(Op::List, folder.path(), errno);
    DIR* stream = ::fdopendir(fd);
    if (stream == nullptr) {
        // On failure the descriptor is still ours to close; on success the stream owns it and
        // closedir closes it.
        const int err = errno;
        ::close(fd);
        return errorOf(Op::List, folder.path(), err);
    }
    return listStream(stream, folder.path(), keep, false);
}

}  // namespace dos
