#include "platform/dos/resolve.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "platform/dos/index.h"

namespace dos::detail {

namespace {

bool isDotName(const std::string& name) { return name == "." || name == ".."; }

// The entry exactly as spelt, for a directory this layer can't list: Linux
// compares names byte for byte, so a name in another case stays unfound.
Result<Resolved> exactly(const std::string& dir, const std::string& name, Op op, std::string_view dosPath) {
    Resolved entry{dir, name, Found::Missing, {}};
    if (::lstat(entry.path().c_str(), &entry.st) == 0) {
        entry.found = Found::Exists;
    } else if (errno != ENOENT) {
        return errorOf(op, dosPath, errno);
    }
    return entry;
}

// Whether the path names anything; lstat fills st, so it is left as it comes.
bool onDisk(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Whether every spelling is still on disk.
bool allPresent(const std::string& dir, const std::vector<std::string>& spellings) {
    for (const std::string& spelling : spellings) {
        struct stat st {};
        if (::lstat(joinPath(dir, spelling).c_str(), &st) != 0) return false;
    }
    return true;
}

// The last component. Outside the locked directory, what the index says is
// checked against the disk (the entries found, or on a miss the name as
// given); a hit is always stat'ed, as every caller needs its type. On a
// mismatch the directory is read again, once; a second mismatch is a name
// that changes while it is looked up.
Result<Resolved> lookUp(const std::string& dir, const std::string& name, Op op, std::string_view dosPath) {
    if (isDotName(name)) return exactly(dir, name, op, dosPath);
    for (const bool rescan : {false, true}) {
        const std::optional<Matches> found = directoryIndex().matches(dir, name, rescan);
        if (!found) return exactly(dir, name, op, dosPath);
        const std::vector<std::string>& spellings = found->spellings;
        Resolved entry{dir, name, Found::Missing, {}};
        if (spellings.empty()) {
            if (found->trusted || rescan || !onDisk(entry.path())) return entry;
            continue;
        }
        if (spellings.size() > 1) {
            if (!found->trusted && !allPresent(dir, spellings)) continue;
            entry.found = Found::Ambiguous;
            return entry;
        }
        entry.name = spellings.front();
        if (::lstat(entry.path().c_str(), &entry.st) != 0) continue;
        entry.found = Found::Exists;
        return entry;
    }
    return errorOf(op, dosPath, ENOENT);
}

// A directory component: the name as given when it is there, else its one
// case-insensitive match.
Result<std::string> enter(const std::string& dir, const std::string& part, Op op, std::string_view dosPath) {
    std::string path = joinPath(dir, part);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || isDotName(part)) return errorOf(op, dosPath, errno);
        const std::optional<Matches> found = directoryIndex().matches(dir, part, false);
        if (!found || found->spellings.empty()) return errorOf(op, dosPath, ENOENT);
        if (found->spellings.size() > 1) return errorOf(op, dosPath, kAmbiguous);
        path = joinPath(dir, found->spellings.front());
        if (::stat(path.c_str(), &st) != 0) return errorOf(op, dosPath, errno);
    }
    if (!S_ISDIR(st.st_mode)) return errorOf(op, dosPath, ENOTDIR);
    return path;
}

// A name in the current directory, as most lookups are: nothing to split.
// A second character ':' may be a drive, which splitPath tells.
bool isBareName(std::string_view dosPath) {
    const bool separated = std::any_of(dosPath.begin(), dosPath.end(), [](char c) { return c == '/' || c == '\\'; });
    return !dosPath.empty() && !separated && (dosPath.size() < 2 || dosPath[1] != ':');
}

}  // namespace

Result<Resolved> resolve(std::string_view dosPath, Op op) {
    if (isBareName(dosPath)) return lookUp("", std::string(dosPath), op, dosPath);
    const std::optional<SplitPath> split = splitPath(dosPath);
    if (!split) return errorOf(op, dosPath, ENOENT);
    if (split->parts.empty()) {
        if (!split->absolute) return errorOf(op, dosPath, ENOENT);
        return exactly("", "/", op, dosPath);
    }
    std::string dir = split->absolute ? "/" : "";
    for (std::size_t i = 0; i + 1 < split->parts.size(); ++i) {
        Result<std::string> next = enter(dir, split->parts[i], op, dosPath);
        if (!next) return next.error();
        dir = std::move(*next);
    }
    return lookUp(dir, split->parts.back(), op, dosPath);
}

bool isReadOnly(const Resolved& entry) {
    if (entry.found != Found::Exists || S_ISLNK(entry.st.st_mode)) return false;
    if ((entry.st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    if (::faccessat(AT_FDCWD, entry.path().c_str(), W_OK, AT_EACCESS) == 0) return false;
    return errno == EACCES || errno == EROFS;
}

Entry entryOf(const Resolved& entry) {
    Entry result;
    result.found = entry.found;
    result.path = entry.path();
    result.spelling = entry.name;
    if (entry.found != Found::Exists) return result;
    const mode_t mode = entry.st.st_mode;
    result.type = S_ISREG(mode)   ? Type::File
                  : S_ISDIR(mode) ? Type::Directory
                  : S_ISLNK(mode) ? Type::Symlink
                                  : Type::Other;
    result.size = static_cast<std::uint64_t>(entry.st.st_size);
    result.device = entry.st.st_dev;
    result.inode = entry.st.st_ino;
    result.links = entry.st.st_nlink;
    result.modified = std::int64_t{entry.st.st_mtim.tv_sec} * 1'000'000'000 + entry.st.st_mtim.tv_nsec;
    result.readOnly = isReadOnly(entry);
    result.ownership = ownershipOf(entry.st);
    return result;
}

Error errorOf(Op op, std::string_view name, int err) { return Error{op, err, std::string(name), {}}; }

}  // namespace dos::detail
