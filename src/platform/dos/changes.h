#pragma once
// Changing directory entries as DOS does: a rename never replaces, a delete
// never removes a directory, and a read-only file is neither renamed,
// deleted nor replaced (EACCES). A name in two spellings fails with
// kAmbiguous, before anything changes.

#include <string_view>

#include "platform/dos/result.h"

namespace dos {

// Moves a file within one file system, to the new name as spelt. Fails when
// the target exists in any case (EEXIST, the target unchanged) and when it
// lies on another file system (EXDEV or EBUSY): never a copy.
Status renameFile(std::string_view from, std::string_view to);

// Puts from over to in one step, so to is always either the old file or the
// new one; an existing to keeps its spelling. Refuses a read-only to, and one
// that is a directory. For a program's own safe steps: DOS has no such call.
Status replaceFile(std::string_view from, std::string_view to);

// Removes a file; a directory, empty or not, stays (EISDIR). A symbolic link
// is removed itself, never what it points to.
Status deleteFile(std::string_view path);

// A second name for the file at from, never replacing what is at to: the
// file then has both names until one is deleted. Fails with EXDEV across
// file systems, and with EPERM, EOPNOTSUPP or EMLINK where the file system
// or its settings (protected_hardlinks) allow no such link.
Status linkFile(std::string_view from, std::string_view to);

}  // namespace dos
