#include "platform/process/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace process {
namespace {

constexpr int kFatal[] = {SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};
constexpr int kTerminal[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGTTOU};

volatile std::sig_atomic_t g_critical = 0;
volatile std::sig_atomic_t g_deferred = 0;
volatile std::sig_atomic_t g_terminalShown = 0;
volatile std::sig_atomic_t g_hangup = 0;
// Taken by an exchange: a signal between a read and a clear would be lost.
std::atomic<bool> g_resize = false;
std::atomic<bool> g_continued = false;
static_assert(std::atomic<bool>::is_always_lock_free, "set from signal handlers");
// Read by the handlers; changed only with the handled signals blocked.
Hook g_dying = nullptr;
TerminalHooks g_hooks;
struct sigaction g_before[sizeof kTerminal / sizeof kTerminal[0]] {};
// The descriptors whose lease broke, a few of them: the run holds three.
constexpr int kBrokenSlots = 8;
volatile std::sig_atomic_t g_leaseBroken = 0;
volatile std::sig_atomic_t g_brokenFds[kBrokenSlots] = {};
volatile std::sig_atomic_t g_brokenCount = 0;
volatile std::sig_atomic_t g_brokenUnnamed = 0;
// A byte in this pipe wakes a wait for keys that a signal could otherwise
// miss: one that comes just before the wait begins interrupts nothing.
int g_wake[2] = {-1, -1};

void wake() {
    const int saved = errno;
    if (g_wake[1] >= 0) {
        const ssize_t written = ::write(g_wake[1], "", 1);
        (void)written;  // a full pipe has a wake-up in it already
    }
    errno = saved;
}

// Every handler runs with all of these blocked, so none sees another's work
// half done.
sigset_t handledSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kFatal) sigaddset(&set, sig);
    for (int sig : kTerminal) sigaddset(&set, sig);
    sigaddset(&set, SIGIO);
    return set;
}

void catchSignal(int sig, void (*handler)(int), struct sigaction* before = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    action.sa_mask = handledSet();
    sigaction(sig, &action, before);
}

void setDefault(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

void unblock(int sig, bool unblocked) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(unblocked ? SIG_UNBLOCK : SIG_BLOCK, &only, nullptr);
}

bool ignoredNow(int sig) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    return old.sa_handler == SIG_IGN;
}

[[noreturn]] void dieOf(int sig) {
    const Hook dying = g_dying;
    g_dying = nullptr;
    if (dying != nullptr) dying();
    setDefault(sig);
    unblock(sig, true);
    raise(sig);
    _exit(128 + sig);
}

bool deferrable(int sig) { return sig == SIGTERM || sig == SIGINT || sig == SIGQUIT || sig == SIGHUP; }

void onFatal(int sig) {
    if (g_critical && deferrable(sig)) {
        g_deferred = sig;
        return;
    }
    dieOf(sig);
}

// Once a terminal was shown, a hang-up means only that it is gone: a dropped
// connection often sends two, and the run goes on to its end without it.
void onHangup(int sig) {
    if (!g_terminalShown) {
        onFatal(sig);
        return;
    }
    g_hangup = 1;
    if (g_hooks.detach != nullptr) g_hooks.detach();
    wake();
}

void onResize(int) {
    g_resize = true;
    wake();
}

void onContinue(int) {
    g_continued = true;
    wake();
}

// The terminal goes back to the shell before the process stops; the stop
// itself is the default action, taken from inside the handler.
void onStop(int sig) {
    const int saved = errno;
    if (g_hooks.handBack != nullptr) g_hooks.handBack();
    setDefault(sig);
    unblock(sig, true);
    raise(sig);
    unblock(sig, false);
    catchSignal(sig, onStop);
    g_continued = true;
    wake();
    errno = saved;
}

// Only noted: what follows a break is the run's to do at a safe point.
void onLeaseBreak(int, siginfo_t* info, void*) {
    // A SIGIO of the kernel's own (a queue that overflowed) names no descriptor.
    const int fd = info == nullptr || info->si_code == SI_KERNEL ? -1 : info->si_fd;
    if (fd < 0 || g_brokenCount >= kBrokenSlots) {
        g_brokenUnnamed = 1;
    } else {
        g_brokenFds[g_brokenCount] = fd;
        g_brokenCount = g_brokenCount + 1;
    }
    g_leaseBroken = 1;
    wake();
}

}  // namespace

SignalsBlocked::SignalsBlocked() {
    const sigset_t handled = handledSet();
    sigprocmask(SIG_BLOCK, &handled, &old_);
}

SignalsBlocked::~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

void installSignalHandlers() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    for (int sig : kFatal) {
        // A signal ignored from the start (nohup, a background job) stays ignored.
        if (!ignoredNow(sig)) catchSignal(sig, sig == SIGHUP ? onHangup : onFatal);
    }
}

void setDyingHook(Hook hook) {
    const SignalsBlocked blocked;
    g_dying = hook;
}

void enterCriticalPart() noexcept { g_critical = 1; }

void leaveCriticalPart() noexcept {
    g_critical = 0;
    const int sig = g_deferred;
    g_deferred = 0;
    if (sig != 0) dieOf(sig);
}

int deferredSignal() noexcept { return g_deferred; }

void watchTerminal(TerminalHooks hooks) {
    const SignalsBlocked blocked;
    g_hooks = hooks;
    g_terminalShown = 1;
    g_hangup = 0;
    g_resize = false;
    g_continued = false;
    if (g_wake[0] < 0 && ::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
    if (!ignoredNow(SIGHUP)) catchSignal(SIGHUP, onHangup);
    catchSignal(SIGWINCH, onResize, &g_before[0]);
    catchSignal(SIGTSTP, onStop, &g_before[1]);
    catchSignal(SIGCONT, onContinue, &g_before[2]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &g_before[3]);
}

void unwatchTerminal() {
    const SignalsBlocked blocked;
    g_hooks = TerminalHooks{};
    for (std::size_t i = 0; i < sizeof kTerminal / sizeof kTerminal[0]; ++i) sigaction(kTerminal[i], &g_before[i], nullptr);
}

// SIGIO, and not a real-time signal: its queue can overflow, and then the
// kernel sends SIGIO anyway, without a descriptor.
int leaseBreakSignal() noexcept { return SIGIO; }

void installLeaseBreaks() {
    {
        const SignalsBlocked blocked;
        g_leaseBroken = 0;
        g_brokenCount = 0;
        g_brokenUnnamed = 0;
    }
    struct sigaction action {};
    action.sa_sigaction = onLeaseBreak;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    action.sa_mask = handledSet();
    sigaction(SIGIO, &action, nullptr);
}

bool leaseBroken() noexcept { return g_leaseBroken != 0; }

bool leaseBrokenOn(int fd) noexcept {
    if (g_brokenUnnamed != 0) return true;
    for (int i = 0; i < g_brokenCount; ++i) {
        if (g_brokenFds[i] == fd) return true;
    }
    return false;
}

bool hangupSeen() noexcept { return g_hangup != 0; }

int wakeDescriptor() noexcept { return g_wake[0]; }

void drainWakes() noexcept {
    char bytes[64];
    while (g_wake[0] >= 0 && ::read(g_wake[0], bytes, sizeof bytes) > 0) {
    }
}

bool takeResize() noexcept { return g_resize.exchange(false); }

bool takeContinued() noexcept { return g_continued.exchange(false); }

}  // namespace process
