#pragma once
// The attribute query: whether a name exists, how it is spelt on disk, and
// what it is. Names are found whatever their case, as on DOS.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/ownership.h"
#include "platform/dos/result.h"

namespace dos {

// Ambiguous: two or more names in the directory differ only in case from the
// one asked for (PLAYER.DAT beside player.dat); opening, renaming or deleting
// such a name fails with kAmbiguous.
enum class Found { Missing, Exists, Ambiguous };

// A symbolic link is reported as one, never as what it points to.
enum class Type { File, Directory, Symlink, Other };

struct Entry {
    Found found = Found::Missing;
    std::string path;      // the path the system knows, found spellings included
    std::string spelling;  // the last component as found (as given when missing or ambiguous)
    Type type = Type::Other;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;  // the names the file has
    std::int64_t modified = 0;  // nanoseconds since the epoch
    bool readOnly = false;  // the run may not write it, as the DOS read-only attribute
    Ownership ownership;    // of the entry itself, a link's own for a symbolic link

    bool exists() const { return found != Found::Missing; }
};

// Three outcomes: the name exists (found Exists or Ambiguous); it doesn't but
// its directory does (Missing); or an Error: a missing or non-directory path
// component, a drive letter, no permission.
Result<Entry> query(std::string_view path);

// The same for a name of the current directory exactly as spelt, so each of
// two case twins can be asked about.
Result<Entry> queryAsSpelt(std::string_view name);

}  // namespace dos
