#pragma once
// What each directory holds, indexed by case-folded name, so a directory of
// tens of thousands of files is read once, not for every name looked up.
//
// The index is kept true by this layer's own creates, renames and deletes.
// Changes made by others are noticed through the directory's modification
// time. Every create here is exclusive and every rename but a replace never
// replaces, so an index that missed a change fails safely (EEXIST, ENOENT),
// and a failure of that kind marks the directory to be read again.
//
// The directory a run has locked is bound to the lock's descriptor: its
// time is taken with an fstat, at most once per tick of the clock file
// times come from, and what it says is trusted. Elsewhere the caller checks
// the entries found (or the name as given, on a miss) on disk.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/name_table.h"

namespace dos::detail {

struct Matches {
    std::vector<std::string> spellings;  // in dir, whose case-folded form is the name's
    bool trusted = false;                // no check on disk needed: the locked directory's index
};

class DirectoryIndex {
public:
    // nullopt when the directory can't be listed. rescan reads it again first.
    std::optional<Matches> matches(const std::string& dir, std::string_view name, bool rescan);

    // After this layer made or removed the name in dir.
    void added(const std::string& dir, const std::string& name);
    void removed(const std::string& dir, const std::string& name);
    // After a change failed with err: EEXIST or ENOENT shows that the index
    // of dir missed a change of others, so it is read again before its next use.
    void failed(const std::string& dir, int err);

    // Binds fd when it holds the current directory: the run that holds it
    // open (its lock) keeps that current directory until it unbinds.
    void bind(int fd);
    void unbind(int fd);

    // Directory reads so far (tests).
    std::uint64_t scans() const { return scans_; }

private:
    using Key = std::pair<dev_t, ino_t>;
    struct Listing {
        timespec mtime{};
        timespec checked{};  // the clock's tick when the bound directory's time was last taken
        bool stale = false;
        NameTable names;
    };
    struct Look {
        Key key;
        timespec mtime{};
    };

    bool isBound(const std::string& dir) const { return boundFd_ >= 0 && dir.empty(); }
    std::optional<Look> look(const std::string& dir) const;
    Listing* current(const std::string& dir, bool rescan);
    Listing* read(const std::string& dir, const Look& now);
    Listing* known(const std::string& dir);

    std::map<Key, Listing> listings_;
    int boundFd_ = -1;
    Key boundKey_{};
    std::uint64_t scans_ = 0;
};

DirectoryIndex& directoryIndex();

}  // namespace dos::detail
