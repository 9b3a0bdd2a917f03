#pragma once
// New content for a file in one step: written beside it, put on disk, put
// over it, and the directory entry put on disk, so a crash at any instant
// leaves the old content or the new, never a mixture or nothing.

#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/file.h"
#include "platform/dos/result.h"

namespace dos {

// Writes the new content into the side file, open for writing.
using ContentWriter = std::function<Status(File&)>;
// Reads the side file back, written and on disk, before it takes the name.
using SideCheck = std::function<Status(const std::string& sidePath)>;

// Replaces name in directory ("" the current one) with what write puts in
// the side file sideName, made afresh beside it (mode CreateBinary or
// CreateText, else EINVAL): no existing file is ever opened for writing. A
// regular file left under sideName (by a kill) is unlinked, never opened,
// and the side made anew; one that keeps coming back fails (EEXIST) after
// a few tries, as does anything else there, and a read-only name (EACCES),
// before anything is made. A failure before the replace removes the side
// file and leaves name as it was; after it only the directory's sync can fail.
Status replaceWithContent(std::string_view directory, std::string_view name, std::string_view sideName, OpenMode mode,
                          const ContentWriter& write, const SideCheck& check = {});
// The same, handing back the new file still open at its end, named name: a
// caller that writes on reaches the file it made, whatever comes under the
// name since.
Result<File> replaceKeepingOpen(std::string_view directory, std::string_view name, std::string_view sideName,
                                OpenMode mode, const ContentWriter& write);

// Whether a failure of replaceWithContent came after its replace: the new
// content is in place, and only its directory entry may not be on disk.
bool failedAfterReplace(const Error& failure, std::string_view directory);

}  // namespace dos
