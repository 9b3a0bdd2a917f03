#include "platform/dos/index.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace dos::detail {

namespace {

const char* systemDir(const std::string& dir) { return dir.empty() ? "." : dir.c_str(); }

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool isDotOrDotDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// The coarse clock is the one the kernel stamps file times with: within one
// of its ticks a directory's time can't tell a second change from the first.
timespec clockTick() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

// Reads every name of dir; false when the directory can't be read through.
bool readNames(const char* dir, NameTable& names) {
    DIR* stream = ::opendir(dir);
    if (stream == nullptr) return false;
    bool complete = true;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (!isDotOrDotDot(entry->d_name)) complete = names.add(entry->d_name) && complete;
        errno = 0;
    }
    complete = complete && errno == 0;
    ::closedir(stream);
    return complete;
}

}  // namespace

std::optional<Matches> DirectoryIndex::matches(const std::string& dir, std::string_view name, bool rescan) {
    const Listing* listing = current(dir, rescan);
    if (listing == nullptr) return std::nullopt;
    return Matches{listing->names.matches(name), isBound(dir)};
}

void DirectoryIndex::added(const std::string& dir, const std::string& name) {
    Listing* listing = known(dir);
    if (listing != nullptr && !listing->names.add(name)) listing->stale = true;
}

void DirectoryIndex::removed(const std::string& dir, const std::string& name) {
    Listing* listing = known(dir);
    if (listing != nullptr) listing->names.remove(name);
}

void DirectoryIndex::failed(const std::string& dir, int err) {
    if (err != EEXIST && err != ENOENT) return;
    const std::optional<Look> now = look(dir);
    if (!now) return;
    const auto it = listings_.find(now->key);
    if (it != listings_.end()) it->second.stale = true;
}

void DirectoryIndex::bind(int fd) {
    struct stat st {};
    struct stat cwd {};
    if (::fstat(fd, &st) != 0 || ::stat(".", &cwd) != 0) return;
    if (st.st_dev != cwd.st_dev || st.st_ino != cwd.st_ino) return;
    boundFd_ = fd;
    boundKey_ = {st.st_dev, st.st_ino};
    // Read afresh for the run, whatever was known of the directory before.
    listings_.erase(boundKey_);
}

void DirectoryIndex::unbind(int fd) {
    if (fd != boundFd_) return;
    listings_.erase(boundKey_);
    boundFd_ = -1;
}

std::optional<DirectoryIndex::Look> DirectoryIndex::look(const std::string& dir) const {
    struct stat st {};
    const int result = isBound(dir) ? ::fstat(boundFd_, &st) : ::stat(systemDir(dir), &st);
    if (result != 0) return std::nullopt;
    return Look{{st.st_dev, st.st_ino}, st.st_mtim};
}

DirectoryIndex::Listing* DirectoryIndex::current(const std::string& dir, bool rescan) {
    const timespec tick = clockTick();
    if (isBound(dir) && !rescan) {
        const auto it = listings_.find(boundKey_);
        if (it != listings_.end() && !it->second.stale && sameTime(it->second.checked, tick)) return &it->second;
    }
    const std::optional<Look> now = look(dir);
    if (!now) return nullptr;
    const auto it = listings_.find(now->key);
    const bool upToDate =
        it != listings_.end() && !rescan && !it->second.stale && sameTime(it->second.mtime, now->mtime);
    Listing* listing = upToDate ? &it->second : read(dir, *now);
    if (listing != nullptr && isBound(dir)) listing->checked = tick;
    return listing;
}

// The time is taken before the names are read: a change made while they are
// read leaves a later time, and the next look reads them again.
DirectoryIndex::Listing* DirectoryIndex::read(const std::string& dir, const Look& now) {
    Listing listing;
    listing.mtime = now.mtime;
    ++scans_;
    if (!readNames(systemDir(dir), listing.names)) {
        listings_.erase(now.key);
        return nullptr;
    }
    return &(listings_[now.key] = std::move(listing));
}

// The index of dir, if there is one, brought to the directory's new time: the
// caller has just changed the directory itself.
DirectoryIndex::Listing* DirectoryIndex::known(const std::string& dir) {
    const timespec tick = clockTick();
    const std::optional<Look> now = look(dir);
    if (!now) return nullptr;
    const auto it = listings_.find(now->key);
    if (it == listings_.end()) return nullptr;
    it->second.mtime = now->mtime;
    if (isBound(dir)) it->second.checked = tick;
    return &it->second;
}

DirectoryIndex& directoryIndex() {
    static DirectoryIndex instance;
    return instance;
}

}  // namespace dos::detail
