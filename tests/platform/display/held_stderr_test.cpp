/*
 * Checks that what goes to standard error is held back while a terminal is behind it, and comes
 * out when released. The fixture puts descriptor 2 on a pseudo-terminal whose other end shown()
 * reads, and puts the old one back at the end; the last test uses a pipe instead.
 */
#include "platform/display/held_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Standard error is put on a pseudo-terminal for the test, so that it is held.
class HeldStderrTest : public testing::Test {
protected:
    HeldStderrTest() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master_, 0);
        grantpt(master_);
        unlockpt(master_);
        const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(slave, 0);
        saved_ = dup(STDERR_FILENO);
        dup2(slave, STDERR_FILENO);
        close(slave);
        // Lets shown() stop with what has arrived; a blocking read would hang once the terminal is
        // empty.
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~HeldStderrTest() override {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        close(master_);
    }

    std::string shown() {
        std::string all;
        char buffer[256];
        for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) all.append(buffer, n);
        return all;
    }

private:
    int master_ = -1;
    int saved_ = -1;
};

void say(const std::string& text) {
    ASSERT_EQ(write(STDERR_FILENO, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST_F(HeldStderrTest, WrittenOnlyWhenReleasedThenStraightThrough) {
    display::HeldStderr held;
    say("first\n");
    say(std::string(2000, 'x') + "\n");
    EXPECT_EQ(shown(), "");
    held.release();
    const std::string out = shown();
    // The terminal turns each newline into "\r\n", so the two lines are 7 and 2002 characters
    // long.
    EXPECT_EQ(out.substr(0, 7), "first\r\n");
    EXPECT_EQ(out.size(), 7u + 2000u + 2u);
    say("after\n");
    EXPECT_EQ(shown(), "after\r\n");
}

TEST(HeldStderr, NotHeldWhenStandardErrorIsNoTerminal) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    const int saved = dup(STDERR_FILENO);
    dup2(fds[1], STDERR_FILENO);
    {
        display::HeldStderr held;
        say("direct");
        char buffer[16] = {};
        // Read while held still exists, so the 6 bytes of "direct" can't have come from its
        // destructor.
        EXPECT_EQ(read(fds[0], buffer, sizeof buffer), 6);
    }
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
