#pragma once
// A child process standing in for the game: it does what it is given (holds
// a file open, maps it, works in a directory, becomes another program), says
// so, and stays until the test lets it go.

#include <functional>

namespace testsupport {

// The command the child shows in /proc/PID/comm, unless it execs another program.
inline constexpr const char* kGameCommand = "gamed";

class GameProcess {
public:
    // setup runs in the child; false: it failed. A setup that execs ends the
    // wait for it there, not ready.
    explicit GameProcess(const std::function<bool()>& setup);
    ~GameProcess() { close(); }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Lets the child go (one that exec'd is killed) and reaps it: its files are closed then.
    void close();
    int pid() const { return pid_; }
    bool ready() const { return ready_; }

private:
    int pid_ = -1;
    int release_ = -1;
    bool ready_ = false;
};

// Setups: the file opened with the flags and kept open; mapped with its descriptor closed.
bool holdOpen(const char* path, int flags);
bool holdMapped(const char* path);

}  // namespace testsupport
