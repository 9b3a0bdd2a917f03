#pragma once
// Game data directories for the packer's tests: records with and without the
// deleted-slot marker, mail and marriage files, and whole-directory
// snapshots to compare before and after a run.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace gamedir {

inline constexpr std::size_t kRecord = 236;

// A live record whose bytes tell the slot it was made for.
std::string liveRecord(std::uint16_t slot);
// The same with the deleted-slot marker on top.
std::string deletedRecord(std::uint16_t slot);
// A live record carrying only the marker bytes at the given offsets (of 0, 1, 21, 22).
std::string partlyMarkedRecord(std::uint16_t slot, const std::vector<std::size_t>& markerOffsets);

// One record per character, made for its slot: 'L' live, 'D' deleted.
std::string records(const std::string& pattern);

using testsupport::fileBytes;
using testsupport::makeDir;
using testsupport::present;
using testsupport::putFile;
using testsupport::TempDir;

void makeSymlink(const std::string& target, const std::string& path);
void makeReadOnly(const std::string& path);
// Every name the run could give its temporary file, in the current directory.
void takeEveryTempName();

// A file's owner, group and permission bits (with the set-ID and sticky bits).
struct Owned {
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0;

    bool operator==(const Owned&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Owned& owned);

// The file of the name itself, a link's own for a symbolic link.
Owned ownedOf(const std::string& path);
// Changing owners takes root.
void putOwned(const std::string& path, const std::string& bytes, const Owned& owned);

// Every entry below dir by relative path: a file's bytes, "<dir>" for a
// directory, "<fifo>" for a FIFO, "-> target" for a symbolic link.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& dir = ".");

// The snapshot with the one folder a run made in "DVPACK.OLD", named by the
// time it started, called "<run>".
Snapshot withRunFolder(const Snapshot& files);

// The names in dir, sorted; none when it can't be read.
std::vector<std::string> namesIn(const std::string& dir);

// A letter with one of the contents, under one of the names or set aside
// or held in "DVPACK.OLD".
bool letterKept(const Snapshot& files, const std::vector<std::string>& contents, const std::vector<std::string>& names);

// Drops the "DVPACK.OLD" tree when it holds only held files: one that
// couldn't be deleted after the commit stays there, where no player reads it.
void withoutHeldLeftovers(Snapshot& files);

// What a text copy makes of a mail file: CR dropped, 1Ah ends it, CR before every LF.
std::string asTextCopy(const std::string& bytes);

// Sets an environment variable for its lifetime, then puts back what was there.
class EnvSetting {
public:
    EnvSetting(const char* name, std::optional<std::string> value);
    ~EnvSetting();
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace gamedir
