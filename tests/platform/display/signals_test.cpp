// Fatal signals in a child process: the terminal's undo bytes (here written to
// standard error) come before the death by the signal itself.

#include "platform/display/signals.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace {

// The handlers go in before the undo bytes are armed. Standard error is the target because
// EXPECT_EXIT matches its pattern against what the child writes there.
void armed() {
    display::installSignalHandlers();
    display::armTerminalRestore(STDERR_FILENO, "<undo>", nullptr);
}

TEST(FatalSignal, RestoresThenDiesOfTheSignal) {
    // EXPECT_EXIT runs its block in a child, so every signal gets a fresh process. The _exit(0) is
    // reached only if raise returns, and then KilledBySignal fails.
    for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) {
        EXPECT_EXIT(
            {
                armed();
                raise(sig);
                _exit(0);
            },
            testing::KilledBySignal(sig), "<undo>")
            << strsignal(sig);
    }
}

TEST(FatalSignal, HeldInACriticalPartUntilItIsLeft) {
    EXPECT_EXIT(
        {
            armed();
            display::enterCriticalPart();
            raise(SIGTERM);
            write(STDERR_FILENO, "<finished>", 10);
            display::leaveCriticalPart();
            _exit(0);
        },
        testing::KilledBySignal(SIGTERM), "<finished><undo>");
}

TEST(FatalSignal, AHeldSignalIsToldOfBeforeThePartIsLeft) {
    // Both signals are held, and SIGTERM, raised last, is the one reported and the one that kills.
    // The anchored pattern rules out a second undo.
    EXPECT_EXIT(
        {
            armed();
            display::enterCriticalPart();
            const bool noneYet = display::deferredSignal() == 0;
            raise(SIGINT);
            raise(SIGTERM);
            if (noneYet && display::deferredSignal() == SIGTERM) write(STDERR_FILENO, "<told>", 6);
            display::leaveCriticalPart();
            _exit(0);
        },
        testing::KilledBySignal(SIGTERM), "^<told><undo>$");
}

TEST(FatalSignal, FaultsAreNotHeld) {
    // Were the fault held like SIGTERM, "<ran on>" would reach standard error and break the
    // anchored pattern.
    EXPECT_EXIT(
        {
            armed();
            display::enterCriticalPart();
            raise(SIGSEGV);
            write(STDERR_FILENO, "<ran on>", 8);
            _exit(0);
        },
        testing::KilledBySignal(SIGSEGV), "^<undo>$");
}

TEST(FatalSignal, IgnoredFromTheStartStaysIgnored) {
    // SIGINT must be ignored before armed() runs, because installing the handlers has to find it
    // so and leave it. The child then survives the raise and exits with 7.
    EXPECT_EXIT(
        {
            signal(SIGINT, SIG_IGN);
            armed();
            raise(SIGINT);
            _exit(7);
        },
        testing::ExitedWithCode(7), "");
}

TEST(Sigpipe, IsIgnoredAndWriteFailsWithEpipe) {
    // With the read end closed, the write would raise SIGPIPE and kill the child. Code 5 means
    // EPIPE came back instead, 6 another outcome, 1 no pipe.
    EXPECT_EXIT(
        {
            display::installSignalHandlers();
            int fds[2];
            if (pipe(fds) != 0) _exit(1);
            close(fds[0]);
            _exit(write(fds[1], "x", 1) < 0 && errno == EPIPE ? 5 : 6);
        },
        testing::ExitedWithCode(5), "");
}

TEST(Hangup, IsNotedWhileATerminalIsWatched) {
    // One SIGWINCH gives one resize: the first takeResize() is true and clears it, the second is
    // false. Left-to-right evaluation of && makes this order count.
    EXPECT_EXIT(
        {
            display::watchTerminal();
            raise(SIGHUP);
            raise(SIGWINCH);
            const bool noted = display::hangupSeen() && display::takeResize() && !display::takeResize();
            display::unwatchTerminal();
            _exit(noted ? 4 : 1);
        },
        testing::ExitedWithCode(4), "");
}

}  // namespace
