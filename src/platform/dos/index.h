#pragma once
// What each directory holds, indexed by case-folded name, so a directory of
// tens of thousands of files is read once, not for every name looked up.
//
// The index is kept true by this layer's own creates, renames and deletes.
// Changes made by others are noticed through the directory's modification
// time, and by the caller's re-check of the entry it found (or of the name as
// given, on a miss); one made in the same clock tick as a look of ours can
// still go unnoticed until then.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dos::detail {

class DirectoryIndex {
public:
    // The spellings in dir whose case-folded form is name's; nullopt when the
    // directory can't be listed. rescan reads the directory again first.
    std::optional<std::vector<std::string>> matches(const std::string& dir, std::string_view name, bool rescan);

    // After this layer made or removed the name in dir.
    void added(const std::string& dir, const std::string& name);
    void removed(const std::string& dir, const std::string& name);

    // Directory reads so far (tests).
    std::uint64_t scans() const { return scans_; }

private:
    struct Listing {
        timespec mtime{};
        std::unordered_multimap<std::string, std::string> byFold;
    };
    using Key = std::pair<dev_t, ino_t>;

    Listing* current(const std::string& dir, bool rescan);
    Listing* known(const std::string& dir);

    std::map<Key, Listing> listings_;
    std::uint64_t scans_ = 0;
};

DirectoryIndex& directoryIndex();

}  // namespace dos::detail
