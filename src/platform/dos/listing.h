#pragma once
// What a directory holds, as it is spelt on disk: for a program that must
// find names by a pattern rather than by one name.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/file.h"
#include "platform/dos/folder.h"
#include "platform/dos/query.h"
#include "platform/dos/result.h"

namespace dos {

struct Listed {
    std::string name;  // as spelt on disk
    Type type = Type::Other;  // a symbolic link as one
    // Filled by listWithVersions only: the entry's own, a link's for a link.
    FileId id;
    FileVersion version;        // size and change time
    std::int64_t modified = 0;  // nanoseconds since the epoch, which a rename keeps
};

struct Listing {
    // The directory's own identity, to tell two names of one directory apart.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::vector<Listed> entries;  // in no particular order, without "." and ".."
};

// The entries of a DOS path to a directory ("" is the current one), found
// whatever its case. Fails as query does for a missing path, with ENOTDIR
// for one that is no directory, and with what the system reports.
Result<Listing> listDirectory(std::string_view dir);

// The same with only the entries whose names keep accepts, so a directory of
// many files costs no more memory than what is kept.
Result<Listing> listDirectory(std::string_view dir, const std::function<bool(std::string_view)>& keep);

// The same with each kept entry's identity, size and times, all from one
// read of the directory: for a program that must tell later whether a file
// changed. An entry gone before it could be looked at is left out.
Result<Listing> listWithVersions(std::string_view dir, const std::function<bool(std::string_view)>& keep);

// The same for a folder held open, read through its descriptor: one read of
// it, whatever has its name meanwhile.
Result<Listing> listFolder(const Folder& folder, const std::function<bool(std::string_view)>& keep);

}  // namespace dos
