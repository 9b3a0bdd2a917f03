#pragma once
// Every signal handler of the process. Termination signals end the process
// after a hook has handed the terminal back, or wait while a part that must
// not be cut runs; a shown terminal is told of a hang-up, a resize, a stop
// and a continue through its own hooks and flags.

#include <csignal>

namespace process {

// Async-signal-safe.
using Hook = void (*)() noexcept;

// At start-up: ignores SIGPIPE and catches SIGTERM, SIGINT, SIGQUIT, SIGHUP,
// SIGABRT, SIGSEGV, SIGBUS and SIGFPE (those not ignored from the start).
// Until a terminal is watched, SIGHUP is one of the termination signals.
void installSignalHandlers();

// Runs before the process dies of a signal, and at most once.
void setDyingHook(Hook hook);

// While inside, SIGTERM, SIGINT, SIGQUIT and an unwatched SIGHUP wait until
// the part is left, so they cannot cut a step that must finish; faults are
// never held.
void enterCriticalPart() noexcept;
void leaveCriticalPart() noexcept;
// The signal held since the part was entered, the last if several came; 0
// when none did.
int deferredSignal() noexcept;

// What a shown terminal does when a signal takes it away.
struct TerminalHooks {
    Hook handBack = nullptr;  // SIGTSTP: the terminal as it was, for now
    Hook detach = nullptr;    // SIGHUP: the terminal is gone for good
};

// A terminal display is shown: from now on, for the rest of the process,
// every SIGHUP only detaches it. SIGWINCH, SIGTSTP and SIGCONT are caught
// until unwatchTerminal, and SIGTTOU is ignored, so writing the terminal from
// the background never stops the process (the display checks that it is in
// the foreground before it changes the terminal's settings).
void watchTerminal(TerminalHooks hooks);
void unwatchTerminal();

bool hangupSeen() noexcept;
// Readable once a signal came that a wait for keys must not sleep through
// (a resize, a continue, a hang-up) while a terminal is watched; -1 before.
int wakeDescriptor() noexcept;
// Empties it. Call it just before looking at what the signals noted, never
// elsewhere: a signal after that leaves its byte for the next wait.
void drainWakes() noexcept;
// Each true once per resize, and once per continue after a stop.
bool takeResize() noexcept;
bool takeContinued() noexcept;

// The signal a broken file lease sends (set on its descriptor with F_SETSIG,
// so the handler learns which). From installLeaseBreaks on it is caught, and
// only noted: the run asks, at its safe points, whether a lease broke. Each
// install forgets the breaks noted before.
int leaseBreakSignal() noexcept;
void installLeaseBreaks();
bool leaseBroken() noexcept;
// Whether the break came for this descriptor; an overflowed signal queue
// names none, and counts for all.
bool leaseBrokenOn(int fd) noexcept;

// Blocks the signals whose handlers read data that the caller is about to
// change, for as long as it lives.
class SignalsBlocked {
public:
    SignalsBlocked();
    ~SignalsBlocked();
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t old_;
};

}  // namespace process
