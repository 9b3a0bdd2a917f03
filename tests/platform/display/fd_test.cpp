#include "platform/display/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// In a child: with descriptors 0 and 2 closed, the repair opens them on
// /dev/null, so the next file opened does not become standard error.
TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
    EXPECT_EXIT(
        {
            close(STDIN_FILENO);
            close(STDERR_FILENO);
            display::openStandardDescriptors();
            const int next = open("/dev/null", O_RDONLY);
            const int in = fcntl(STDIN_FILENO, F_GETFL);
            const int err = fcntl(STDERR_FILENO, F_GETFL);
            const bool readable = in != -1 && (in & O_ACCMODE) == O_RDONLY;
            const bool writable = err != -1 && (err & O_ACCMODE) == O_WRONLY;
            _exit(next > 2 && readable && writable ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(UniqueFd, ClosesOnceAndMoves) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[1]);
    display::UniqueFd a(fds[0]);
    display::UniqueFd b(std::move(a));
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), fds[0]);
    b = display::UniqueFd();
    EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
}

}  // namespace
