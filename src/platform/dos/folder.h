#pragma once
// Folders a program keeps for itself in the data directory: held open by
// their descriptors, never followed through a link, and changed only
// relative to those descriptors, so a link planted in their place or a
// rename of a parent can never redirect a change to somewhere else.

#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "platform/dos/directory.h"
#include "platform/dos/file.h"
#include "platform/dos/result.h"

namespace dos {

class Folder;

namespace detail {
// The folder's descriptor; AT_FDCWD for nullptr, the current directory.
int descriptorOf(const Folder* folder);
}  // namespace detail

class Folder {
public:
    Folder() = default;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    bool isOpen() const { return fd_ >= 0; }
    // From the current directory, with slashes: for messages and journals.
    const std::string& path() const { return path_; }

private:
    friend Result<Folder> openFolder(const Folder* parent, std::string_view name);
    friend Result<Folder> openAbsoluteFolder(std::string_view path);
    friend int detail::descriptorOf(const Folder* folder);
    Folder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_ = -1;
    std::string path_;
};

// parent nullptr is the current directory; there a name is found whatever its
// case, inside a folder only as spelt.

// Opens the folder name in parent. Fails with ELOOP for a link and ENOTDIR
// for anything else that is no directory.
Result<Folder> openFolder(const Folder* parent, std::string_view name);

// Opens an absolute host folder ("/" or "/a/b") from the root a component at
// a time, never through a link: ELOOP where one on the way is a link,
// EINVAL for a path that is not absolute.
Result<Folder> openAbsoluteFolder(std::string_view path);

// Makes the folder name in parent (EEXIST when something has the name).
Status makeFolder(const Folder* parent, std::string_view name);

// Removes the empty folder name in parent (ENOTEMPTY while it holds anything).
Status removeFolder(const Folder* parent, std::string_view name);

// Moves from, a name spelt exactly as in the current directory (one of two
// case twins, say), whatever it is (a file, a directory, a link, a FIFO),
// into folder as name, never replacing. A read-only entry stays (EACCES), as
// DOS never renames one.
Status moveIntoFolder(std::string_view from, const Folder& folder, std::string_view name);

// A second name in folder for from, a name spelt exactly as in the current
// directory, never replacing: the file keeps both names until one goes.
// Fails with EXDEV across file systems, EPERM or EMLINK where links are refused.
Status linkIntoFolder(std::string_view from, const Folder& folder, std::string_view name);

// Moves name in folder back out to the DOS path to, as spelt, never replacing
// a file that has that name in any case.
Status moveOutOfFolder(const Folder& folder, std::string_view name, std::string_view to);

// The same for a file the run took from the current directory as to, spelt
// exactly so: it goes back beside its case twin, as it lay before, never
// replacing a file of that very spelling.
Status moveOutOfFolderAsSpelt(const Folder& folder, std::string_view name, std::string_view to);

// Moves name in folder into another folder as to, never replacing.
Status moveBetweenFolders(const Folder& from, std::string_view name, const Folder& folder, std::string_view to);

// Opens the regular file name in folder for reading (ReadBinary or ReadText),
// never through a link; fails as openFile does.
Result<File> openInFolder(const Folder& folder, std::string_view name, OpenMode mode);

// Makes the file name in folder afresh for writing, untranslated, readable
// and writable by its owner alone (CreateBinary); a name that exists fails
// (EEXIST), a link included.
Result<File> createInFolder(const Folder& folder, std::string_view name);

// Deletes the file, link or other non-directory name in folder.
Status deleteInFolder(const Folder& folder, std::string_view name);

// Whether anything has the name in folder, a dangling link included.
Result<bool> existsInFolder(const Folder& folder, std::string_view name);

// Which file the name in folder is, never through a link; nullopt when
// nothing has the name.
Result<std::optional<FileId>> identifyInFolder(const Folder& folder, std::string_view name);

// Puts the folder's entries on disk.
Status syncFolder(const Folder& folder);

// Which directory the open folder is, whatever now has its name: counted and
// failed as a query.
Result<DirectoryId> identifyFolder(const Folder& folder);

// Whether this process, as its effective account, may make and remove names
// in the folder: failed, as a query, with EACCES or EROFS where it may not.
Status mayChangeFolder(const Folder& folder);

}  // namespace dos
