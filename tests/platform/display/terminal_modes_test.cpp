/*
 * Checks the bytes sent to a terminal as modes are entered, undone, sent again or given up, and
 * the raw settings made from a cooked terminal. TerminalModes pairs what it sends with an undo,
 * and restore() sends the undos last first. emergencyRestore() and forgetTerminal() take no
 * object: they work on state shared with the modes in force, so a test must not leave its own
 * modes armed for the next one.
 */
#include "platform/display/terminal_modes.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/display/terminal_restore.h"

namespace {

// The terminal is a pipe: what the modes send can be read back.
class TerminalModesTest : public testing::Test {
protected:
    // Non-blocking, because the write end stays open while sent() reads: on an empty pipe a
    // blocking read would wait for ever.
    TerminalModesTest() {
        EXPECT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0);
    }
    ~TerminalModesTest() override {
        close(fds_[0]);
        close(fds_[1]);
    }

    // Reading empties the pipe, so a call gives what came since the last one; a bare sent() throws
    // away what is not under test.
    std::string sent() {
        std::string all;
        char buffer[256];
        for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) > 0;) all.append(buffer, n);
        return all;
    }

    // The fixture closes this descriptor after the test body, so a destructor that restores still
    // finds it open.
    int tty() const { return fds_[1]; }

private:
    int fds_[2] = {-1, -1};
};

TEST_F(TerminalModesTest, RestoreUndoesInReverseOrderOnce) {
    display::TerminalModes modes(tty());
    EXPECT_TRUE(modes.enter("A", "a"));
    EXPECT_TRUE(modes.enter("B", "b"));
    // remember() adds an undo but sends nothing, hence "AB" first and "cba" afterwards.
    modes.remember("c");
    EXPECT_EQ(sent(), "AB");
    EXPECT_TRUE(modes.restore());
    EXPECT_EQ(sent(), "cba");
    EXPECT_TRUE(modes.restore());
    EXPECT_EQ(sent(), "");
}

TEST_F(TerminalModesTest, DestructionRestoresAndAbandonedModesAreLeftAlone) {
    {
        // The inner block makes the destructor run before the pipe is read.
        display::TerminalModes modes(tty());
        modes.enter("A", "a");
    }
    EXPECT_EQ(sent(), "Aa");
    {
        display::TerminalModes modes(tty());
        modes.enter("B", "b");
        modes.abandon();
    }
    EXPECT_EQ(sent(), "B");
    display::emergencyRestore();
    EXPECT_EQ(sent(), "") << "an abandoned terminal is not written in an emergency either";
}

TEST_F(TerminalModesTest, EmergencyRestoreSendsTheSameUndoOnce) {
    display::TerminalModes modes(tty());
    modes.enter("A", "a");
    modes.enter("B", "b");
    sent();
    display::emergencyRestore();
    EXPECT_EQ(sent(), "ba");
    display::emergencyRestore();
    EXPECT_EQ(sent(), "");
    // The undo has been sent already; abandoning leaves the destructor nothing to send.
    modes.abandon();
}

TEST_F(TerminalModesTest, NormalRestoreDisarmsTheEmergencyOne) {
    display::TerminalModes modes(tty());
    modes.enter("A", "a");
    modes.restore();
    sent();
    display::emergencyRestore();
    EXPECT_EQ(sent(), "");
}

// After a stop the modes go on again in the order they were entered.
TEST_F(TerminalModesTest, ResumeSendsEveryModeAgainUntilRestored) {
    display::TerminalModes modes(tty());
    modes.enter("A", "a");
    modes.enter("B", "b");
    modes.remember("c");
    sent();
    // The remembered "c" has nothing to send again, but its undo stays in place for the restore.
    EXPECT_TRUE(modes.resume());
    EXPECT_EQ(sent(), "AB");
    modes.restore();
    EXPECT_EQ(sent(), "cba");
    EXPECT_FALSE(modes.resume());
    EXPECT_EQ(sent(), "");
}

TEST_F(TerminalModesTest, AHungUpTerminalIsNotWrittenInAnEmergency) {
    display::TerminalModes modes(tty());
    modes.enter("A", "a");
    sent();
    display::forgetTerminal();
    display::emergencyRestore();
    EXPECT_EQ(sent(), "");
    modes.abandon();
}

}  // namespace

// Raw mode from a cooked terminal: Ctrl-C and Ctrl-Z become signals only as
// asked, and no other signal character survives once ISIG is on.
TEST(RawSettingsTest, OnlyTheAskedKeysAreSignals) {
    termios cooked{};
    cooked.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
    cooked.c_cc[VINTR] = 0x03;
    cooked.c_cc[VQUIT] = 0x1c;
    cooked.c_cc[VSUSP] = 0x1a;
    struct Case {
        display::SignalKeys keys;
        bool isig;
        cc_t intr;
        cc_t susp;
    };
    // _POSIX_VDISABLE in c_cc switches a special character off, so that its key arrives as an
    // ordinary byte.
    const cc_t off = _POSIX_VDISABLE;
    const Case cases[] = {
        {{.interrupt = false, .suspend = false}, false, 0x03, 0x1a},
        {{.interrupt = true, .suspend = false}, true, 0x03, off},
        {{.interrupt = false, .suspend = true}, true, off, 0x1a},
        {{.interrupt = true, .suspend = true}, true, 0x03, 0x1a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "interrupt " << c.keys.interrupt << ", suspend " << c.keys.suspend);
        const termios raw = display::rawSettings(cooked, c.keys);
        EXPECT_EQ((raw.c_lflag & ISIG) != 0, c.isig);
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | IEXTEN), 0u);
        // Without ISIG the terminal makes no signals from these characters, so their values do not
        // matter.
        if (!c.isig) continue;
        EXPECT_EQ(raw.c_cc[VINTR], c.intr);
        EXPECT_EQ(raw.c_cc[VSUSP], c.susp);
        EXPECT_EQ(raw.c_cc[VQUIT], off);
    }
}
