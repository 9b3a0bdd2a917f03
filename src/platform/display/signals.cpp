/*
 * Keeps a global plan for giving the terminal and standard error back, and carries it out when a
 * fatal signal comes. The arm and disarm calls edit the plan through changePlan(),
 * emergencyRestore() performs and clears it, and dieOf() then ends the process by the same signal.
 * Hang-up and resize only set flags, which ordinary code reads later.
 */
#include "platform/display/signals.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/display/held_stderr.h"

namespace display {
namespace {

constexpr int kFatal[] = {SIGTERM, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};
constexpr std::size_t kUndoCapacity = 256;

// Everything a signal handler reads is plain data, changed only with the
// fatal signals blocked.
struct Plan {
    // -1 here means there is no terminal to restore, and -1 in heldStderr that nothing is held;
    // the fields that go with each are read only when it is set.
    int tty = -1;
    char undo[kUndoCapacity] = {};
    std::size_t undoLength = 0;
    bool hasSettings = false;
    termios settings{};
    int originalStderr = -1;
    int heldStderr = -1;
};

Plan g_plan;
volatile std::sig_atomic_t g_critical = 0;
volatile std::sig_atomic_t g_deferred = 0;
volatile std::sig_atomic_t g_hangup = 0;
volatile std::sig_atomic_t g_resize = 0;
struct sigaction g_hangupBefore {};
struct sigaction g_resizeBefore {};

sigset_t fatalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kFatal) sigaddset(&set, sig);
    return set;
}

// Runs `change` with the fatal signals blocked, so a handler never sees a
// plan half-written.
template <typename F>
void changePlan(F change) {
    const sigset_t fatal = fatalSet();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &fatal, &old);
    change(g_plan);
    // Puts the former mask back instead of unblocking, so signals the caller had blocked stay
    // blocked.
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

[[noreturn]] void dieOf(int sig) {
    emergencyRestore();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // The default action must be in place before raise(), and the signal unblocked, as it is
    // blocked while its own handler runs. The parent then sees a death by that signal.
    sigaction(sig, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    // Reached only if raise() did not end the process; SIGTERM would give 143, as shells report
    // it.
    _exit(128 + sig);
}

bool deferrable(int sig) { return sig == SIGTERM || sig == SIGINT || sig == SIGQUIT; }

void onFatal(int sig) {
    // Faults are not put off: returning from a SIGSEGV would run the failing instruction again.
    if (g_critical && deferrable(sig)) {
        g_deferred = sig;
        return;
    }
    dieOf(sig);
}

void onHangup(int) { g_hangup = 1; }
void onResize(int) { g_resize = 1; }

void catchSignal(int sig, void (*handler)(int), struct sigaction* before = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    // Interrupted reads and writes resume, but ::poll still fails with EINTR, so a wait for keys
    // returns and its caller can look at the flags.
    action.sa_flags = SA_RESTART;
    // No other fatal signal can cut into a handler, and so into a restore under way.
    action.sa_mask = fatalSet();
    sigaction(sig, &action, before);
}

}  // namespace

void installSignalHandlers() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // Writing to a closed pipe then fails with EPIPE instead of ending the process.
    sigaction(SIGPIPE, &ignore, nullptr);
    for (int sig : kFatal) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A signal ignored from the start (nohup, a background job) stays ignored.
        if (old.sa_handler != SIG_IGN) catchSignal(sig, onFatal);
    }
}

void emergencyRestore() noexcept {
    const int saved = errno;
    const sigset_t fatal = fatalSet();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &fatal, &old);
    if (g_plan.tty >= 0) {
        for (std::size_t done = 0; done < g_plan.undoLength;) {
            const ssize_t n = write(g_plan.tty, g_plan.undo + done, g_plan.undoLength - done);
            if (n < 0 && errno == EINTR) continue;
            // A terminal that takes no more bytes ends the undo early, but the settings are still
            // put back.
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (g_plan.hasSettings) tcsetattr(g_plan.tty, TCSADRAIN, &g_plan.settings);
        // Marks this half as done, so a second call skips it.
        g_plan.tty = -1;
    }
    if (g_plan.heldStderr >= 0) {
        releaseHeldStderr(g_plan.originalStderr, g_plan.heldStderr);
        g_plan.heldStderr = -1;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
}

void enterCriticalPart() noexcept { g_critical = 1; }

void leaveCriticalPart() noexcept {
    // Cleared before g_deferred is read: a signal landing in between acts at once instead of being
    // noted too late.
    g_critical = 0;
    const int sig = g_deferred;
    g_deferred = 0;
    if (sig != 0) dieOf(sig);
}

int deferredSignal() noexcept { return g_deferred; }

void armTerminalRestore(int tty, std::string_view undo, const termios* settings) {
    changePlan([&](Plan& plan) {
        plan.tty = tty;
        plan.undoLength = std::min(undo.size(), kUndoCapacity);
        // Bytes and settings are copied, so the caller's need not outlive the call.
        std::memcpy(plan.undo, undo.data(), plan.undoLength);
        plan.hasSettings = settings != nullptr;
        if (settings != nullptr) plan.settings = *settings;
    });
}

void disarmTerminalRestore() {
    changePlan([](Plan& plan) { plan.tty = -1; });
}

void armStderrRelease(int original, int held) {
    changePlan([&](Plan& plan) {
        plan.originalStderr = original;
        plan.heldStderr = held;
    });
}

void disarmStderrRelease() {
    changePlan([](Plan& plan) { plan.heldStderr = -1; });
}

void watchTerminal() {
    // Cleared before the handlers go in, so a signal caught from then on is not wiped out.
    g_hangup = 0;
    g_resize = 0;
    catchSignal(SIGHUP, onHangup, &g_hangupBefore);
    catchSignal(SIGWINCH, onResize, &g_resizeBefore);
}

void unwatchTerminal() {
    // Puts back the actions watchTerminal() saved, so it must follow that call.
    sigaction(SIGHUP, &g_hangupBefore, nullptr);
    sigaction(SIGWINCH, &g_resizeBefore, nullptr);
}

bool hangupSeen() { return g_hangup != 0; }

bool takeResize() {
    const bool resized = g_resize != 0;
    // Several resizes since the last call count as one, while a hang-up stays noted until
    // watchTerminal() runs again.
    g_resize = 0;
    return resized;
}

}  // namespace display
