/*
 * Takes a directory's flock without waiting; close-on-exec keeps programs started meanwhile from
 * inheriting the descriptor and the lock.
 */
#include "held_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace e2e {

HeldLock::HeldLock(const std::string& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) release();
}

void HeldLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace e2e
