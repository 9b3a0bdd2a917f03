#pragma once
// A rename that never replaces what is at the target.

#include <string>

namespace dos::detail {

// Moves from (relative to fromDir) to to (relative to toDir); 0 or the errno.
// POSIX rename silently replaces an existing target; DOS's fails. Without
// RENAME_NOREPLACE (a file system that refuses the flag says EINVAL, an old
// kernel ENOSYS), a hard link makes the new name only if it is free, and the
// old name goes once the new one is on disk (its folder synced). Cut off
// between the two, the file has both names: a recovery takes that for the
// move half done.
int moveWithoutReplacing(int fromDir, const std::string& from, int toDir, const std::string& to);

}  // namespace dos::detail
