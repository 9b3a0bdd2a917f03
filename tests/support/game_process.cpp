/*
 * Forks a child that runs a setup and reports the result over one pipe, then blocks on a second
 * until the parent closes its end, so whatever the setup opened or mapped stays held meanwhile.
 */
#include "support/game_process.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace testsupport {

GameProcess::GameProcess(const std::function<bool()>& setup) {
    int ready[2], release[2];
    // Closed on exec: a child that becomes another program ends the wait for it.
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        ::prctl(PR_SET_NAME, kGameCommand);
        const char done = setup() ? 'y' : 'n';
        // A failed write reads as not ready in the parent.
        if (::write(ready[1], &done, 1) != 1) ::_exit(1);
        char gone = 0;
        // Nothing is ever written here: the read returns 0 once the parent's end closes, even if
        // the parent just dies.
        if (::read(release[0], &gone, 1) < 0) ::_exit(1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char done = 0;
    ready_ = ::read(ready[0], &done, 1) == 1 && done == 'y';
    ::close(ready[0]);
}

void GameProcess::close() {
    if (pid_ <= 0) return;
    ::close(release_);
    // An exec'd program no longer holds the release pipe, so without the kill the wait below could
    // block.
    if (!ready_) ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Makes a second call, such as the destructor's after an explicit close, return at once.
    pid_ = -1;
}

// The descriptor is left open on purpose, until the calling process exits.
bool holdOpen(const char* path, int flags) { return ::open(path, flags) >= 0; }

bool holdMapped(const char* path) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    // The mapping keeps its own reference to the file, so it outlasts the descriptor.
    const void* at = ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    return at != MAP_FAILED;
}

}  // namespace testsupport
