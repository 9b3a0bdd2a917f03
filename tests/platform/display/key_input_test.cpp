/*
 * Checks how key bytes read from a descriptor end up in a pc::Keyboard. A pipe takes the
 * terminal's place: the tests write bytes with send, let poll or wait move them through KeyInput,
 * and drain the keyboard to see the keystrokes. poll takes what is there and returns false once
 * the input has ended; wait reports whether a key, the end of the input or a wake-up ended it.
 */
#include "platform/display/key_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/keyboard.h"

namespace {

std::vector<std::uint16_t> drain(pc::Keyboard& keyboard) {
    std::vector<std::uint16_t> keys;
    while (keyboard.waiting()) keys.push_back(keyboard.take());
    return keys;
}

class KeyInputTest : public testing::Test {
protected:
    KeyInputTest() { EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0); }
    ~KeyInputTest() override {
        close(fds_[0]);
        closeWriter();
    }

    void send(std::string_view bytes) {
        ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The -1 lets the destructor call this again after a test has closed the writer, without
    // closing a number that may by then belong to another file.
    void closeWriter() {
        if (fds_[1] >= 0) close(fds_[1]);
        fds_[1] = -1;
    }

    int fds_[2] = {-1, -1};
    pc::Keyboard keyboard;
};

TEST_F(KeyInputTest, PollTakesWhatHasArrivedWithoutWaiting) {
    display::KeyInput input(fds_[0]);
    EXPECT_TRUE(input.poll(keyboard));
    EXPECT_FALSE(keyboard.waiting());
    send("a\x1b[A\x1b[1;");
    EXPECT_TRUE(input.poll(keyboard));
    // The unfinished "\x1b[1;" stays in the input between calls and becomes Control-Left, 7300,
    // when "5D" follows.
    EXPECT_EQ(drain(keyboard), (std::vector<std::uint16_t>{0x1E61, 0x4800}));
    send("5D");
    EXPECT_EQ(input.wait(keyboard), display::KeyInput::Waited::Key);
    EXPECT_EQ(drain(keyboard), (std::vector<std::uint16_t>{0x7300}));
}

TEST_F(KeyInputTest, EndOfInputSettlesAWaitingEscapeThenEnds) {
    display::KeyInput input(fds_[0]);
    send("\x1b");
    closeWriter();
    // With the writer closed nothing can follow the Escape, so it becomes a key in this call, with
    // no wait for the deadline.
    EXPECT_FALSE(input.poll(keyboard));
    EXPECT_EQ(drain(keyboard), (std::vector<std::uint16_t>{0x011B}));
    EXPECT_EQ(input.wait(keyboard), display::KeyInput::Waited::Ended);
}

// The wake-up a signal leaves stays until its owner empties it: a poll for
// keys does not look at it, and a wait ends on it before reading the keys
// that came with it.
TEST_F(KeyInputTest, AWakeUpEndsAWaitAndIsLeftForItsOwner) {
    int wake[2];
    ASSERT_EQ(pipe2(wake, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(write(wake[1], "", 1), 1);
    display::KeyInput input(fds_[0]);
    send("a");
    EXPECT_TRUE(input.poll(keyboard));
    EXPECT_EQ(drain(keyboard), (std::vector<std::uint16_t>{0x1E61}));
    send("b");
    EXPECT_EQ(input.wait(keyboard, wake[0]), display::KeyInput::Waited::Interrupted);
    EXPECT_EQ(input.wait(keyboard, wake[0]), display::KeyInput::Waited::Interrupted) << "the wake-up was taken";
    EXPECT_FALSE(keyboard.waiting());
    char byte;
    EXPECT_EQ(read(wake[0], &byte, 1), 1);
    EXPECT_EQ(input.wait(keyboard, wake[0]), display::KeyInput::Waited::Key);
    EXPECT_EQ(drain(keyboard), (std::vector<std::uint16_t>{0x3062}));
    close(wake[0]);
    close(wake[1]);
}

}  // namespace
