/*
 * Runs directory and file operations relative to an open folder's descriptor, or to the current
 * directory where the parent is nullptr. A call asks the fault injector first, then looks the name
 * up where case matters, then makes the system call and wraps errno with the readable path. The
 * shared directory index hears only of names made, removed or moved on the side outside a Folder,
 * since names inside one are taken as spelt and need no lookup. There a success must be followed
 * by added or removed, and a failure by failed, or later lookups would work from an outdated list.
 */
#include "platform/dos/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/faults.h"
#include "platform/dos/index.h"
#include "platform/dos/no_replace.h"
#include "platform/dos/resolve.h"

namespace dos {

namespace {

using detail::descriptorOf;
using detail::errorOf;

// Gives the path used in errors and in the objects returned, never the one handed to a system
// call: name "x" in a folder with path "a/b" gives "a/b/x", and a nullptr parent gives "x" alone.
std::string pathIn(const Folder* parent, std::string_view name) {
    if (parent == nullptr) return std::string(name);
    return parent->path() + "/" + std::string(name);
}

// In the current directory a name is found whatever its case; inside a
// folder of ours it is taken as spelt.
Result<std::string> entryName(const Folder* parent, std::string_view name, Op op) {
    if (parent != nullptr) return std::string(name);
    const Result<detail::Resolved> found = detail::resolve(name, op);
    if (!found) return found.error();
    // Two or more spellings that differ only in case match, so none is picked for the caller.
    if (found->found == Found::Ambiguous) return errorOf(op, name, kAmbiguous);
    // A missing name is not refused here; the system call that follows reports it.
    return found->path();
}

// Linux refuses a link opened as a directory without following it with
// ENOTDIR: told apart here, as a link is ELOOP to the caller.
int notOpened(int parent, const std::string& name) {
    // Saved first, because the fstatat below may overwrite errno.
    const int err = errno;
    struct stat st {};
    if (err == ENOTDIR && ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        return ELOOP;
    }
    return err;
}

}  // namespace

// A Folder that is not open gives -1, with which a call on a relative name fails with EBADF rather
// than falling back to the current directory.
int detail::descriptorOf(const Folder* folder) { return folder == nullptr ? AT_FDCWD : folder->fd_; }

// The member initialiser has already set fd_ to -1, so the assignment finds nothing to close.
Folder::Folder(Folder&& other) noexcept { *this = std::move(other); }

// Closes the descriptor held so far and leaves other at -1, so each descriptor has one owner and
// is closed once. Without the self check, a folder assigned to itself would close its own
// descriptor and keep the dead number.
Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (isOpen()) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Folder::~Folder() {
    if (isOpen()) ::close(fd_);
}

Result<Folder> openFolder(const Folder* parent, std::string_view name) {
    const std::string path = pathIn(parent, name);
    // Asked before the lookup, so an injected failure returns with the disk untouched.
    if (const Injected fault = faults().enter(Kind::Open)) return errorOf(Op::Open, path, fault.err);
    const Result<std::string> entry = entryName(parent, name, Op::Open);
    if (!entry) return entry.error();
    const int fd = ::openat(descriptorOf(parent), entry->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errorOf(Op::Open, path, errno);
    // The path keeps the name as the caller gave it, even where the lookup found another case on
    // disk.
    return Folder(fd, path);
}

// Walks down one component at a time, each opened relative to the one before. O_NOFOLLOW covers
// just the last component of a path, so a single open of the whole path would follow links in the
// middle.
Result<Folder> openAbsoluteFolder(std::string_view path) {
    if (const Injected fault = faults().enter(Kind::Open)) return errorOf(Op::Open, path, fault.err);
    if (path.empty() || path[0] != '/') return errorOf(Op::Open, path, EINVAL);
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errorOf(Op::Open, path, errno);
    Folder folder(fd, "/");
    for (std::size_t start = 1; start < path.size();) {
        // For "/a/b" the first round has start 1 and end 2, giving "a" with path "/a"; the second
        // has start 3, finds no slash and takes end 4, the size, giving "b" with path "/a/b".
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part(path.substr(start, end - start));
        start = end + 1;
        // Doubled slashes give empty parts, which are skipped; "/" alone never enters the loop and
        // returns the root.
        if (part.empty()) continue;
        fd = ::openat(descriptorOf(&folder), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return errorOf(Op::Open, path, notOpened(descriptorOf(&folder), part));
        // The assignment closes the parent's descriptor, which is possible only now that the child
        // has been opened through it.
        folder = Folder(fd, std::string(path.substr(0, end)));
    }
    return folder;
}

Status makeFolder(const Folder* parent, std::string_view name) {
    const std::string path = pathIn(parent, name);
    if (const Injected fault = faults().enter(Kind::Open)) return errorOf(Op::Open, path, fault.err);
    // mkdirat refuses only the exact spelling, so in the current directory the lookup must also
    // rule out a name that differs in case. An ambiguous name counts as taken too.
    if (parent == nullptr) {
        const Result<detail::Resolved> found = detail::resolve(name, Op::Open);
        if (!found) return found.error();
        if (found->found != Found::Missing) return errorOf(Op::Open, path, EEXIST);
    }
    // The mode is narrowed by the process's umask.
    if (::mkdirat(descriptorOf(parent), std::string(name).c_str(), 0777) != 0) {
        // Kept before the index is called, as its own system calls may change errno.
        const int err = errno;
        if (parent == nullptr) detail::directoryIndex().failed("", err);
        return errorOf(Op::Open, path, err);
    }
    if (parent == nullptr) detail::directoryIndex().added("", std::string(name));
    return {};
}

Status removeFolder(const Folder* parent, std::string_view name) {
    const std::string path = pathIn(parent, name);
    if (const Injected fault = faults().enter(Kind::Delete)) return errorOf(Op::Delete, path, fault.err);
    const Result<std::string> entry = entryName(parent, name, Op::Delete);
    if (!entry) return entry.error();
    // AT_REMOVEDIR makes this act as rmdir: anything that is not a directory is refused.
    if (::unlinkat(descriptorOf(parent), entry->c_str(), AT_REMOVEDIR) != 0) {
        const int err = errno;
        if (parent == nullptr) detail::directoryIndex().failed("", err);
        return errorOf(Op::Delete, path, err);
    }
    // The index is given the spelling found on disk, not the caller's, which may differ in case.
    if (parent == nullptr) detail::directoryIndex().removed("", *entry);
    return {};
}

Status moveIntoFolder(std::string_view from, const Folder& folder, std::string_view name) {
    const std::string to = pathIn(&folder, name);
    const auto failed = [&](int err) { return Error{Op::Rename, err, std::string(from), to}; };
    if (const Injected fault = faults().enter(Kind::Rename)) return failed(fault.err);
    // Built by hand instead of through resolve, which would call one of two case twins ambiguous.
    // The empty dir stands for the current directory.
    detail::Resolved source{"", std::string(from), Found::Exists, {}};
    // lstat describes a link itself, not its target, so a dangling link can be moved as well.
    if (::lstat(source.name.c_str(), &source.st) != 0) {
        const int err = errno;
        detail::directoryIndex().failed(source.dir, err);
        return failed(err);
    }
    if (detail::isReadOnly(source)) return failed(EACCES);
    if (const int err = detail::moveWithoutReplacing(AT_FDCWD, source.name, descriptorOf(&folder), std::string(name))) {
        // Only ENOENT speaks of the source, which the index covers; EEXIST would mean the name is
        // taken in the folder.
        if (err == ENOENT) detail::directoryIndex().failed(source.dir, err);
        return failed(err);
    }
    detail::directoryIndex().removed(source.dir, source.name);
    return {};
}

// Injected as a rename, as a link in the current directory is.
Status linkIntoFolder(std::string_view from, const Folder& folder, std::string_view name) {
    const std::string to = pathIn(&folder, name);
    const auto failed = [&](int err) { return Error{Op::Link, err, std::string(from), to}; };
    if (const Injected fault = faults().enter(Kind::Rename)) return failed(fault.err);
    // Flags 0 links a symbolic link itself rather than its target. The current directory gains and
    // loses no name, so the index has nothing to learn.
    if (::linkat(AT_FDCWD, std::string(from).c_str(), descriptorOf(&folder), std::string(name).c_str(), 0) != 0) {
        return failed(errno);
    }
    return {};
}

Status moveOutOfFolder(const Folder& folder, std::string_view name, std::string_view to) {
    const std::string from = pathIn(&folder, name);
    const auto failed = [&](int err) { return Error{Op::Rename, err, from, std::string(to)}; };
    if (const Injected fault = faults().enter(Kind::Rename)) return failed(fault.err);
    const Result<detail::Resolved> target = detail::resolve(to, Op::Rename);
    if (!target) return failed(target.error().err);
    // The check covers every case of the name: with "SAVE.DAT" on disk, moving out to "save.dat"
    // fails here, though Linux would let both exist.
    if (target->found != Found::Missing) return failed(EEXIST);
    if (const int err = detail::moveWithoutReplacing(descriptorOf(&folder), std::string(name), AT_FDCWD, target->path())) {
        // The mirror of moveIntoFolder: here the target is the indexed side, so EEXIST shows that
        // the index missed a name, while ENOENT may concern the folder.
        if (err == EEXIST) detail::directoryIndex().failed(target->dir, err);
        return failed(err);
    }
    detail::directoryIndex().added(target->dir, target->name);
    return {};
}

Status moveOutOfFolderAsSpelt(const Folder& folder, std::string_view name, std::string_view to) {
    const std::string from = pathIn(&folder, name);
    const auto failed = [&](int err) { return Error{Op::Rename, err, from, std::string(to)}; };
    if (const Injected fault = faults().enter(Kind::Rename)) return failed(fault.err);
    const std::string target(to);
    // The index is updated below for the current directory alone, so a target in another directory
    // must not get through.
    if (target.find('/') != std::string::npos) return failed(EINVAL);
    if (const int err = detail::moveWithoutReplacing(descriptorOf(&folder), std::string(name), AT_FDCWD, target)) {
        if (err == EEXIST) detail::directoryIndex().failed("", err);
        return failed(err);
    }
    detail::directoryIndex().added("", target);
    return {};
}

// Both names lie inside folders and are taken as spelt, so neither a lookup nor an index update is
// needed.
Status moveBetweenFolders(const Folder& from, std::string_view name, const Folder& folder, std::string_view to) {
    const std::string source = pathIn(&from, name);
    const std::string target = pathIn(&folder, to);
    if (const Injected fault = faults().enter(Kind::Rename)) return Error{Op::Rename, fault.err, source, target};
    if (const int err = detail::moveWithoutReplacing(descriptorOf(&from), std::string(name), descriptorOf(&folder),
                                                     std::string(to))) {
        return Error{Op::Rename, err, source, target};
    }
    return {};
}

Result<File> openInFolder(const Folder& folder, std::string_view name, OpenMode mode) {
    const std::string path = pathIn(&folder, name);
    if (const Injected fault = faults().enter(Kind::Open)) return errorOf(Op::Open, path, fault.err);
    if (mode != OpenMode::ReadBinary && mode != OpenMode::ReadText) return errorOf(Op::Open, path, EINVAL);
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; such entries are turned away after the fstat.
    const int fd = ::openat(descriptorOf(&folder), std::string(name).c_str(),
                            O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return errorOf(Op::Open, path, errno);
    struct stat st {};
    // Judged on the open descriptor, so the answer holds for the file that will be read even if
    // the name is changed meanwhile. A directory gives EISDIR, anything else not regular
    // kNotAFile.
    const int err = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : kNotAFile;
    if (err != 0) {
        ::close(fd);
        return errorOf(Op::Open, path, err);
    }
    return File(fd, mode, path, FileId{st.st_dev, st.st_ino});
}

Result<File> createInFolder(const Folder& folder, std::string_view name) {
    const std::string path = pathIn(&folder, name);
    if (const Injected fault = faults().enter(Kind::Open)) return errorOf(Op::Open, path, fault.err);
    // O_EXCL makes the check for an existing name and the creation one step, so two callers can't
    // both succeed.
    const int fd = ::openat(descriptorOf(&folder), std::string(name).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return errorOf(Op::Open, path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return errorOf(Op::Open, path, err);
    }
    return File(fd, OpenMode::CreateBinary, path, FileId{st.st_dev, st.st_ino});
}

Status deleteInFolder(const Folder& folder, std::string_view name) {
    const std::string path = pathIn(&folder, name);
    if (const Injected fault = faults().enter(Kind::Delete)) return errorOf(Op::Delete, path, fault.err);
    // Without AT_REMOVEDIR a directory is refused, so this can't remove a folder by mistake.
    if (::unlinkat(descriptorOf(&folder), std::string(name).c_str(), 0) != 0) return errorOf(Op::Delete, path, errno);
    return {};
}

Result<bool> existsInFolder(const Folder& folder, std::string_view name) {
    const std::string path = pathIn(&folder, name);
    if (const Injected fault = faults().enter(Kind::Query)) return errorOf(Op::Query, path, fault.err);
    struct stat st {};
    if (::fstatat(descriptorOf(&folder), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    // Only ENOENT means absent; another failure, such as EACCES, stays an error so that it is not
    // taken for a free name.
    if (errno == ENOENT) return false;
    return errorOf(Op::Query, path, errno);
}

Result<std::optional<FileId>> identifyInFolder(const Folder& folder, std::string_view name) {
    const std::string path = pathIn(&folder, name);
    if (const Injected fault = faults().enter(Kind::Query)) return errorOf(Op::Query, path, fault.err);
    struct stat st {};
    if (::fstatat(descriptorOf(&folder), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // For a link this is the link's own identity, not its target's.
        return std::optional<FileId>{FileId{st.st_dev, st.st_ino}};
    }
    if (errno == ENOENT) return std::optional<FileId>{};
    return errorOf(Op::Query, path, errno);
}

Status syncFolder(const Folder& folder) {
    if (const Injected fault = faults().enter(Kind::Sync)) return errorOf(Op::Sync, folder.path(), fault.err);
    if (::fsync(descriptorOf(&folder)) != 0) return errorOf(Op::Sync, folder.path(), errno);
    return {};
}

Result<DirectoryId> identifyFolder(const Folder& folder) {
    if (const Injected fault = faults().enter(Kind::Query)) return errorOf(Op::Query, folder.path(), fault.err);
    struct stat st {};
    // Asks the descriptor, not the path, so a rename of the folder doesn't change the answer.
    if (::fstat(descriptorOf(&folder), &st) != 0) return errorOf(Op::Query, folder.path(), errno);
    return DirectoryId{st.st_dev, st.st_ino};
}

Status mayChangeFolder(const Folder& folder) {
    // "." relative to the descriptor is the folder itself; adding or removing a name needs both
    // write and search permission on it.
    if (::faccessat(descriptorOf(&folder), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        return errorOf(Op::Query, folder.path(), errno);
    }
    return {};
}

}  // namespace dos
