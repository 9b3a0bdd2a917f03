#include "platform/dos/index.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/path.h"

namespace dos::detail {

namespace {

const char* systemDir(const std::string& dir) { return dir.empty() ? "." : dir.c_str(); }

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool isDotOrDotDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Reads every name of dir; false when the directory can't be read through.
bool readNames(const char* dir, std::unordered_multimap<std::string, std::string>& byFold) {
    DIR* stream = ::opendir(dir);
    if (stream == nullptr) return false;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (!isDotOrDotDot(entry->d_name)) byFold.emplace(foldCase(entry->d_name), entry->d_name);
        errno = 0;
    }
    const bool complete = errno == 0;
    ::closedir(stream);
    return complete;
}

}  // namespace

std::optional<std::vector<std::string>> DirectoryIndex::matches(const std::string& dir, std::string_view name,
                                                                bool rescan) {
    const Listing* listing = current(dir, rescan);
    if (listing == nullptr) return std::nullopt;
    std::vector<std::string> found;
    const auto [first, last] = listing->byFold.equal_range(foldCase(name));
    for (auto it = first; it != last; ++it) found.push_back(it->second);
    return found;
}

void DirectoryIndex::added(const std::string& dir, const std::string& name) {
    Listing* listing = known(dir);
    if (listing == nullptr) return;
    const std::string folded = foldCase(name);
    const auto [first, last] = listing->byFold.equal_range(folded);
    for (auto it = first; it != last; ++it) {
        if (it->second == name) return;
    }
    listing->byFold.emplace(folded, name);
}

void DirectoryIndex::removed(const std::string& dir, const std::string& name) {
    Listing* listing = known(dir);
    if (listing == nullptr) return;
    const auto [first, last] = listing->byFold.equal_range(foldCase(name));
    for (auto it = first; it != last; ++it) {
        if (it->second == name) {
            listing->byFold.erase(it);
            return;
        }
    }
}

DirectoryIndex::Listing* DirectoryIndex::current(const std::string& dir, bool rescan) {
    struct stat st {};
    if (::stat(systemDir(dir), &st) != 0) return nullptr;
    const Key key{st.st_dev, st.st_ino};
    const auto it = listings_.find(key);
    if (it != listings_.end() && !rescan && sameTime(it->second.mtime, st.st_mtim)) return &it->second;
    // The time is taken before the names are read: a change made while they
    // are read leaves a later time, and the next look reads them again.
    Listing listing;
    listing.mtime = st.st_mtim;
    ++scans_;
    if (!readNames(systemDir(dir), listing.byFold)) {
        listings_.erase(key);
        return nullptr;
    }
    return &(listings_[key] = std::move(listing));
}

// The index of dir, if there is one, brought to the directory's new time: the
// caller has just changed the directory itself.
DirectoryIndex::Listing* DirectoryIndex::known(const std::string& dir) {
    struct stat st {};
    if (::stat(systemDir(dir), &st) != 0) return nullptr;
    const auto it = listings_.find({st.st_dev, st.st_ino});
    if (it == listings_.end()) return nullptr;
    it->second.mtime = st.st_mtim;
    return &it->second;
}

DirectoryIndex& directoryIndex() {
    static DirectoryIndex instance;
    return instance;
}

}  // namespace dos::detail
