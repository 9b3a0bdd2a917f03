/*
 * Builds the records, files and links that the packer's tests start from, and turns a directory
 * into a map of paths and contents that can be compared after a run. The deleted and partly marked
 * records are live ones with bytes overwritten, so they still carry their slot. Helpers that
 * change the disk report a failure to the running test instead of throwing. The functions that
 * take a snapshot work on the map alone, so the order is to take it first, then rename, search or
 * trim it.
 */
#include "game_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace gamedir {

namespace fs = std::filesystem;

// The pattern repeats every 256 slots, so bytes 2 and 3 hold the whole slot number, low byte
// first: slot 258 gives 02h, 01h. The marker leaves both alone.
std::string liveRecord(std::uint16_t slot) {
    std::string record(kRecord, '\0');
    for (std::size_t i = 0; i < kRecord; ++i) record[i] = static_cast<char>((slot * 31 + i * 7) & 0xFF);
    record[0] = static_cast<char>(0x80 | (slot & 0x7F));  // never the marker's 01h
    record[2] = static_cast<char>(slot & 0xFF);
    record[3] = static_cast<char>(slot >> 8);
    return record;
}

// Offsets must be below kRecord, as the indexing isn't checked.
std::string partlyMarkedRecord(std::uint16_t slot, const std::vector<std::size_t>& markerOffsets) {
    std::string record = liveRecord(slot);
    for (const std::size_t offset : markerOffsets) record[offset] = offset == 0 || offset == 21 ? '\x01' : 'X';
    return record;
}

std::string deletedRecord(std::uint16_t slot) { return partlyMarkedRecord(slot, {0, 1, 21, 22}); }

std::string records(const std::string& pattern) {
    std::string bytes;
    for (std::size_t slot = 0; slot < pattern.size(); ++slot) {
        // Any character but 'D' makes a live record: "LDL" gives 708 bytes with the middle record
        // deleted.
        const auto tag = static_cast<std::uint16_t>(slot);
        bytes += pattern[slot] == 'D' ? deletedRecord(tag) : liveRecord(tag);
    }
    return bytes;
}

void makeSymlink(const std::string& target, const std::string& path) {
    if (::symlink(target.c_str(), path.c_str()) != 0) ADD_FAILURE() << "could not link " << path;
}

std::ostream& operator<<(std::ostream& out, const Owned& owned) {
    // The stream goes back to decimal, or later numbers written to it would come out in octal.
    return out << owned.owner << ":" << owned.group << " " << std::oct << owned.mode << std::dec;
}

Owned ownedOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) ADD_FAILURE() << "no " << path;
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

void putOwned(const std::string& path, const std::string& bytes, const Owned& owned) {
    putFile(path, bytes);
    // The owner is changed first, because chown can clear the set-ID bits that chmod puts on.
    if (::chown(path.c_str(), owned.owner, owned.group) != 0 || ::chmod(path.c_str(), owned.mode) != 0) {
        ADD_FAILURE() << "could not give away " << path;
    }
}

// No write permission for anyone: read-only to the DOS file services even for root.
// Hard links take the names quickly; a file takes fewer links than these.
void takeEveryTempName() {
    std::string original;
    for (int n = 0; n <= 65534; ++n) {
        const std::string name = "RCTP" + std::to_string(n) + ".$$$";
        // New files start at 0, 30000 and 60000, so none has more than 30000 names. The one at 0
        // also gives the first link its source.
        if (n % 30000 == 0) {
            original = name;
            putFile(name, "");
        } else {
            ASSERT_EQ(::link(original.c_str(), name.c_str()), 0) << name;
        }
    }
}

void makeReadOnly(const std::string& path) {
    if (::chmod(path.c_str(), 0444) != 0) ADD_FAILURE() << "could not protect " << path;
}

Snapshot snapshot(const std::string& dir) {
    Snapshot entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).string();
        // Links are tested first, since the directory and FIFO tests follow them and would record
        // the target's kind.
        if (entry.is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "<dir>";
        } else if (entry.is_fifo()) {
            // Opened to be read, it would wait for a writer.
            entries[name] = "<fifo>";
        } else {
            entries[name] = fileBytes(entry.path());
        }
    }
    return entries;
}

Snapshot withRunFolder(const Snapshot& files) {
    const std::string top = "DVPACK.OLD/";
    Snapshot named;
    for (const auto& [name, bytes] : files) {
        if (name.rfind(top, 0) != 0) {
            named[name] = bytes;
            continue;
        }
        // "DVPACK.OLD/20261222-190412/HELD" becomes "DVPACK.OLD/<run>/HELD". Two run folders would
        // fall together under the same names, so there may be only one.
        const std::size_t end = name.find('/', top.size());
        named[top + "<run>" + (end == std::string::npos ? "" : name.substr(end))] = bytes;
    }
    return named;
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code failed;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, failed)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string asTextCopy(const std::string& bytes) {
    std::string copy;
    for (const char c : bytes) {
        if (c == '\x1A') break;
        // Each CR goes before LF gets its own, so CR LF stays a single pair and doesn't gain a
        // second CR.
        if (c == '\r') continue;
        if (c == '\n') copy += '\r';
        copy += c;
    }
    return copy;
}

EnvSetting::EnvSetting(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied before the change, which may overwrite the text getenv points to. An unset variable
    // leaves old_ empty, so the destructor can tell it from one set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

EnvSetting::~EnvSetting() {
    if (old_) {
        ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

bool letterKept(const Snapshot& files, const std::vector<std::string>& contents, const std::vector<std::string>& names) {
    for (const auto& [path, content] : files) {
        // The content must match in full; a letter found under a name not listed doesn't count.
        if (std::find(contents.begin(), contents.end(), content) == contents.end()) continue;
        if (path.rfind("DVPACK.OLD/", 0) == 0) return true;
        if (std::find(names.begin(), names.end(), path) != names.end()) return true;
    }
    return false;
}

void withoutHeldLeftovers(Snapshot& files) {
    for (const auto& [path, content] : files) {
        // A single file outside a HELD folder keeps the whole tree, and the map is left as it was.
        // Folders alone don't count.
        const bool setAside = content != "<dir>" && path.find("/HELD/") == std::string::npos;
        if (path.rfind("DVPACK.OLD", 0) == 0 && setAside) return;
    }
    std::erase_if(files, [](const auto& entry) { return entry.first.rfind("DVPACK.OLD", 0) == 0; });
}

}  // namespace gamedir
