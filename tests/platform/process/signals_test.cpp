// Signals in a child process: the dying hook (here writing to standard error)
// runs before the death by the signal itself; a hang-up ends the process as
// SIGTERM does until a terminal is watched, and only detaches it after.

#include "platform/process/signals.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>

namespace {

// Runs inside signal handlers, so it counts the length itself and calls write directly: buffered
// output may not be used there. The (void)! drops the result without a warning.
void say(const char* text) noexcept {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    (void)!write(STDERR_FILENO, text, n);
}

void armed() {
    process::installSignalHandlers();
    process::setDyingHook([]() noexcept { say("<undo>"); });
}

void watched() {
    process::watchTerminal({[]() noexcept { say("<handed back>"); }, []() noexcept { say("<detached>"); }});
}

TEST(FatalSignal, RestoresThenDiesOfTheSignal) {
    for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) {
        // Should raise return, _exit(0) would end the child normally and the check for death by
        // signal would fail.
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

// The order in the pattern is the proof: work after the raise still runs, and the hook runs only
// on leaving.
TEST(FatalSignal, HeldInACriticalPartUntilItIsLeft) {
    for (int sig : {SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                armed();
                process::enterCriticalPart();
                raise(sig);
                say("<finished>");
                process::leaveCriticalPart();
                _exit(0);
            },
            testing::KilledBySignal(sig), "<finished><undo>")
            << strsignal(sig);
    }
}

// Of two held signals the later is kept: SIGTERM replaces SIGINT, is reported by deferredSignal
// and ends the child. The anchored pattern shows that the hook ran once for both.
TEST(FatalSignal, AHeldSignalIsToldOfBeforeThePartIsLeft) {
    EXPECT_EXIT(
        {
            armed();
            process::enterCriticalPart();
            const bool noneYet = process::deferredSignal() == 0;
            raise(SIGINT);
            raise(SIGTERM);
            if (noneYet && process::deferredSignal() == SIGTERM) say("<told>");
            process::leaveCriticalPart();
            _exit(0);
        },
        testing::KilledBySignal(SIGTERM), "^<told><undo>$");
}

// Returning from a real fault would run the failing instruction again, so waiting for the part to
// end cannot work.
TEST(FatalSignal, FaultsAreNotHeld) {
    EXPECT_EXIT(
        {
            armed();
            process::enterCriticalPart();
            raise(SIGSEGV);
            say("<ran on>");
            _exit(0);
        },
        testing::KilledBySignal(SIGSEGV), "^<undo>$");
}

TEST(FatalSignal, IgnoredFromTheStartStaysIgnored) {
    for (int sig : {SIGINT, SIGHUP}) {
        // SIG_IGN has to be in place before armed, since installing the handlers keeps an ignored
        // signal as it finds it. Exit code 7 with empty output shows that neither the dying hook
        // nor the detach hook ran.
        EXPECT_EXIT(
            {
                signal(sig, SIG_IGN);
                armed();
                watched();
                raise(sig);
                _exit(7);
            },
            testing::ExitedWithCode(7), "^$")
            << strsignal(sig);
    }
}

TEST(Sigpipe, IsIgnoredAndWriteFailsWithEpipe) {
    // With the read end closed the write raises SIGPIPE, which kills by default. Code 5 means
    // EPIPE, 6 another outcome, 1 that there was no pipe.
    EXPECT_EXIT(
        {
            process::installSignalHandlers();
            int fds[2];
            if (pipe(fds) != 0) _exit(1);
            close(fds[0]);
            _exit(write(fds[1], "x", 1) < 0 && errno == EPIPE ? 5 : 6);
        },
        testing::ExitedWithCode(5), "");
}

// A dropped connection often sends two; neither ends the run, held or not,
// and the terminal stays watched as hung up after the display lets it go.
TEST(Hangup, OnceATerminalWasShownEveryHangupOnlyDetaches) {
    // Three hang-ups give two detaches: after unwatchTerminal there is no hook to call, but the
    // child still lives to report code 4.
    EXPECT_EXIT(
        {
            armed();
            watched();
            process::enterCriticalPart();
            raise(SIGHUP);
            process::leaveCriticalPart();
            raise(SIGHUP);
            process::unwatchTerminal();
            raise(SIGHUP);
            _exit(process::hangupSeen() ? 4 : 1);
        },
        testing::ExitedWithCode(4), "^<detached><detached>$");
}

TEST(Watch, ResizesAreNotedOnce) {
    EXPECT_EXIT(
        {
            watched();
            raise(SIGWINCH);
            const bool noted = process::takeResize() && !process::takeResize() && !process::hangupSeen();
            _exit(noted ? 4 : 1);
        },
        testing::ExitedWithCode(4), "");
}

// The stop hands the terminal back first; the continue is noted once.
TEST(Watch, AStopHandsTheTerminalBackAndAContinueIsNoted) {
    EXPECT_EXIT(
        {
            watched();
            const pid_t self = getpid();
            if (fork() == 0) {
                // Waits for the stop, then continues it.
                const std::string stat = "/proc/" + std::to_string(self) + "/stat";
                // A stopped process cannot continue itself, and a continue sent before the stop
                // would leave it stopped, hence the polling from a forked child. After 500 rounds
                // of 10 ms, about 5 seconds, the signal is sent regardless.
                for (int i = 0; i < 500; ++i) {
                    std::ifstream in(stat);
                    std::string field[3];
                    in >> field[0] >> field[1] >> field[2];
                    // The state is the third field, T when stopped; splitting on blanks relies on
                    // a program name without any.
                    const std::string& state = field[2];
                    if (state == "T") break;
                    usleep(10'000);
                }
                kill(self, SIGCONT);
                _exit(0);
            }
            raise(SIGTSTP);
            say("<continued>");
            const bool noted = process::takeContinued() && !process::takeContinued();
            _exit(noted ? 4 : 1);
        },
        testing::ExitedWithCode(4), "^<handed back><continued>$");
}

// A lease broken by another process's open is only noted, for the
// descriptor the lease was on: the process goes on.
TEST(LeaseBreak, IsNotedForItsDescriptorAndEndsNothing) {
    EXPECT_EXIT(
        {
            process::installLeaseBreaks();
            char path[] = "/tmp/dvleaseXXXXXX";
            const int fd = mkstemp(path);
            const int other = open("/dev/null", O_RDONLY);
            const bool leased = fcntl(fd, F_SETSIG, process::leaseBreakSignal()) == 0 &&
                                fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
            const bool before = process::leaseBroken();
            if (fork() == 0) {
                (void)open(path, O_RDONLY | O_NONBLOCK);
                _exit(0);
            }
            wait(nullptr);
            unlink(path);
            // Sent in the opener's open, so here by the time it is reaped.
            if (leased && !before && process::leaseBroken() && process::leaseBrokenOn(fd) &&
                !process::leaseBrokenOn(other)) {
                say("<noted>");
            }
            _exit(0);
        },
        testing::ExitedWithCode(0), "<noted>");
}

}  // namespace
