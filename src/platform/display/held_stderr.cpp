/*
 * Diverts descriptor 2 into a memory file and later copies the gathered bytes back. The
 * constructor arms a release at signal time with the same two descriptors, and release() disarms
 * it before doing the work itself. A constructor that backs out leaves both members empty, which
 * makes release() do nothing.
 */
#include "platform/display/held_stderr.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/display/terminal_restore.h"

namespace display {

HeldStderr::HeldStderr() {
    if (isatty(STDERR_FILENO) != 1) return;
    // At 3 or above, so the copy cannot land on a standard descriptor.
    UniqueFd original(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
    UniqueFd held(memfd_create("dvpack-stderr", MFD_CLOEXEC));
    if (!original.valid() || !held.valid() || dup2(held.get(), STDERR_FILENO) < 0) return;
    original_ = std::move(original);
    held_ = std::move(held);
    armStderrRelease(original_.get(), held_.get());
}

void HeldStderr::release() {
    if (!held_.valid()) return;
    disarmStderrRelease();
    releaseHeldStderr(original_.get(), held_.get());
    original_ = UniqueFd();
    held_ = UniqueFd();
}

void releaseHeldStderr(int original, int held) noexcept {
    dup2(original, STDERR_FILENO);
    char buffer[4096];
    off_t at = 0;
    for (;;) {
        // Reads at its own offset, since the file's offset stands behind the last byte written
        // through descriptor 2.
        const ssize_t got = pread(held, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        at += got;
        for (ssize_t done = 0; done < got;) {
            const ssize_t n = write(STDERR_FILENO, buffer + done, static_cast<std::size_t>(got - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += n;
        }
    }
}

}  // namespace display
