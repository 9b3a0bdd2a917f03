#pragma once
// Many changes of one directory put on disk together: where the file system
// is a local disk one and the kernel's syncfs reports write errors (Linux
// 5.8 on), one syncfs stands for every file and entry; elsewhere (network
// and FUSE file systems, older kernels) each file is synced, then each
// directory once.

#include <span>
#include <string_view>

#include "platform/dos/file.h"
#include "platform/dos/folder.h"
#include "platform/dos/result.h"

namespace dos {

enum class SyncMethod { FileSystem, EachFile };

// How changes in dir ("" the current directory) get to disk together.
SyncMethod syncMethodFor(std::string_view dir);

// Whether a kernel release ("5.8.0-1-amd64") has a syncfs that reports
// write errors.
bool syncfsReportsErrors(std::string_view release);

// The group's start: syncfs reports only the write errors that came after
// its descriptor was opened, so the group opens it before anything is written.
class GroupSync {
public:
    GroupSync() = default;
    // Where dir can't be opened, each file is synced.
    GroupSync(std::string_view dir, SyncMethod method);
    GroupSync(GroupSync&& other) noexcept;
    GroupSync& operator=(GroupSync&& other) noexcept;
    GroupSync(const GroupSync&) = delete;
    GroupSync& operator=(const GroupSync&) = delete;
    ~GroupSync();

    SyncMethod method() const { return fd_ >= 0 ? SyncMethod::FileSystem : SyncMethod::EachFile; }

    // A file written as part of the group, before it is closed: synced now
    // where each file is, else only written out.
    Status add(File& file);

    // Every file added, and the entries of dir and of the folders, on disk.
    // A failed syncfs counts as lost data: every later commit of the group
    // fails alike, as a failed fsync breaks its stream.
    Status commit(std::string_view dir, std::span<const Folder* const> folders);

private:
    Status syncFileSystem(std::string_view dir);

    int fd_ = -1;
    int failed_ = 0;
};

}  // namespace dos
