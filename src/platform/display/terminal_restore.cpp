/*
 * Keeps one process-wide plan for putting the terminal back, which signal handlers can carry out
 * without allocating. Its terminal half and its standard error half are armed separately, and a
 * descriptor of -1 switches the half off. emergencyRestore() uses each half up, while
 * handBackTerminal() leaves the plan armed for another stop.
 */
#include "platform/display/terminal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/display/held_stderr.h"
#include "platform/process/signals.h"

namespace display {
namespace {

constexpr std::size_t kUndoCapacity = 256;

// Everything a signal handler reads is plain data, changed only with the
// handled signals blocked.
struct Plan {
    int tty = -1;
    char undo[kUndoCapacity] = {};
    std::size_t undoLength = 0;
    bool hasSettings = false;
    termios settings{};
    int originalStderr = -1;
    int heldStderr = -1;
};

Plan g_plan;

template <typename F>
void changePlan(F change) {
    // Held until change() returns, so a handled signal can't find a half-written plan.
    const process::SignalsBlocked blocked;
    change(g_plan);
}

void undoModes() {
    // A short write goes on from where it stopped. An error other than EINTR ends the loop, but
    // the settings are still put back.
    for (std::size_t done = 0; done < g_plan.undoLength;) {
        const ssize_t n = write(g_plan.tty, g_plan.undo + done, g_plan.undoLength - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (g_plan.hasSettings) tcsetattr(g_plan.tty, TCSADRAIN, &g_plan.settings);
}

}  // namespace

void emergencyRestore() noexcept {
    // A handler may interrupt code that is about to read errno.
    const int saved = errno;
    const process::SignalsBlocked blocked;
    if (g_plan.tty >= 0) {
        undoModes();
        g_plan.tty = -1;
    }
    // Comes after the terminal's modes are undone, so that the held text isn't written to a screen
    // about to be left.
    if (g_plan.heldStderr >= 0) {
        releaseHeldStderr(g_plan.originalStderr, g_plan.heldStderr);
        g_plan.heldStderr = -1;
    }
    errno = saved;
}

// A background job has no business with the terminal's settings: the shell
// in the foreground owns them.
void handBackTerminal() noexcept {
    const int saved = errno;
    if (g_plan.tty >= 0 && tcgetpgrp(g_plan.tty) == getpgrp()) undoModes();
    errno = saved;
}

void forgetTerminal() noexcept { g_plan.tty = -1; }

void armTerminalRestore(int tty, std::string_view undo, const termios* settings) {
    changePlan([&](Plan& plan) {
        plan.tty = tty;
        plan.undoLength = std::min(undo.size(), kUndoCapacity);
        // The bytes and settings are copied, so the caller's may change or go away afterwards.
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

}  // namespace display
