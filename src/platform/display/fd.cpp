/*
 * Closes an owned descriptor once, by leaving -1 in the object it was moved from, and fills gaps
 * among the standard descriptors.
 */
#include "platform/display/fd.h"

#include <fcntl.h>
#include <unistd.h>

namespace display {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

void openStandardDescriptors() {
    // Going upward matters: lower descriptors are already filled when a higher one is opened.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        // open() takes the lowest free descriptor, which is this one.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) ::close(opened);
    }
}

}  // namespace display
