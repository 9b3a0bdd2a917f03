/*
 * Renames in one kernel step where it can, else by a hard link and the removal of the old name,
 * between which the file has both names.
 */
#include "platform/dos/no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace dos::detail {

int moveWithoutReplacing(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A directory can't be linked: it fails here, never moves half-way.
    if (::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) return errno;
    if (::unlinkat(fromDir, from.c_str(), 0) != 0) {
        // Kept before the new link is taken back, which may change errno.
        const int err = errno;
        ::unlinkat(toDir, to.c_str(), 0);
        return err;
    }
    return 0;
}

}  // namespace dos::detail
