/*
 * Starts dvpack as a child process with a small fixed environment, collects what it prints through
 * two pipes and turns the result into values a test can compare. The constructor forks and keeps
 * the read ends; awaitErr, finish and finishWithin all pull text through readSome into the same
 * outcome_, so nothing read while awaiting is lost to the final result. A descriptor of -1 means
 * that pipe has ended, and a pid_ of -1 that there is no child to reap. The free functions at the
 * end work on the collected text alone, apart from one directory lookup.
 */
#include "run_dvpack.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>

namespace e2e {

namespace {

constexpr std::chrono::seconds kAwait{10};

// Runs in the forked child and never returns: execve replaces the process or _exit ends it,
// without running the exit handlers inherited from the test. The vectors are taken by value
// because execve wants mutable char pointers, which stay valid as long as these strings do.
[[noreturn]] void execDvpack(const std::string& dir, std::vector<std::string> settings,
                             std::vector<std::string> argv) {
    std::vector<char*> envp;
    for (std::string& s : settings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // Ignored signals and the blocked mask both survive execve, so what the test runner set would
    // otherwise reach dvpack.
    for (const int sig : {SIGINT, SIGTERM, SIGQUIT}) std::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
}

}  // namespace

Started::Started(const std::string& dir, const std::vector<std::string>& env, Streams streams,
                 const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper) {
    std::vector<std::string> settings = {"PATH=/usr/bin:/bin", "DVPACK_CLOCK=virtual", "DVPACK_DISPLAY=dump"};
    for (const std::string& setting : env) {
        const std::string name = setting.substr(0, setting.find('='));
        // The "=" keeps PATH from also erasing a PATHEXT setting. "DVPACK_CLOCK=real" replaces the
        // virtual clock; "DVPACK_CLOCK" alone erases it and adds nothing.
        std::erase_if(settings, [&](const std::string& s) { return s.starts_with(name + "="); });
        if (setting.find('=') != std::string::npos) settings.push_back(setting);
    }
    std::vector<std::string> argv = wrapper;
    argv.push_back(DVPACK_BINARY);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
        ADD_FAILURE() << "no pipes";
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(streams == Streams::Together ? outPipe[1] : errPipe[1], 2);
        // Only descriptors 1 and 2 may hold the write ends now. Together with the parent's closes
        // below, this is what lets the reader see end of file when the child exits.
        for (const int fd : {devNull, outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
        execDvpack(dir, std::move(settings), std::move(argv));
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // With Streams::Together the error pipe has no writer left, so its first read gives end of
    // file and err stays empty.
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
}

Started::~Started() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    (void)finish();
}

// One poll of both pipes, so neither can fill and stall the child.
void Started::readSome(int timeoutMs) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    // A timeout or an interrupted poll changes nothing; the callers loop and work out the time
    // left again.
    if (::poll(fds, 2, timeoutMs) <= 0) return;
    int* ends[2] = {&outFd_, &errFd_};
    std::string* sinks[2] = {&outcome_.out, &outcome_.err};
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
        // poll skips a negative descriptor and leaves its revents 0. A hang-up sets revents too,
        // and the read then gives the remaining bytes or the end.
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            sinks[i]->append(buffer, static_cast<std::size_t>(n));
        } else {
            ::close(fds[i].fd);
            *ends[i] = -1;
        }
    }
}

bool Started::awaitErr(const std::string& text) {
    using std::chrono::steady_clock;
    const steady_clock::time_point deadline = steady_clock::now() + kAwait;
    while (outcome_.err.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        // Stopping at zero also keeps a negative timeout from poll, which would wait without
        // limit.
        if ((outFd_ < 0 && errFd_ < 0) || left.count() <= 0) return false;
        readSome(static_cast<int>(left.count()));
    }
    return true;
}

void Started::signal(int sig) { ::kill(pid_, sig); }

// Drains before waiting, since a child blocked on a full pipe would never exit.
Outcome Started::finish() {
    while (outFd_ >= 0 || errFd_ >= 0) readSome(-1);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // Death by SIGTERM, signal 15, gives 143, as a shell reports it.
    outcome_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome_;
}

Outcome Started::finishWithin(std::chrono::milliseconds limit) {
    using std::chrono::steady_clock;
    const steady_clock::time_point deadline = steady_clock::now() + limit;
    while (outFd_ >= 0 || errFd_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) {
            outcome_.hung = true;
            ::kill(pid_, SIGKILL);
            // finish() still collects what was left in the pipes and reaps the child.
            break;
        }
        readSome(static_cast<int>(left.count()));
    }
    return finish();
}

Outcome runDvpack(const std::string& dir, const std::vector<std::string>& env,
                  const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper) {
    return Started(dir, env, Streams::Apart, arguments, wrapper).finish();
}
Dump parseDump(const std::string& out) {
    Dump dump;
    std::istringstream in(out);
    std::string line;
    for (int r = 0; r < 25 && std::getline(in, line); ++r) dump.rows.push_back(line);
    for (int r = 0; r < 25 && std::getline(in, line); ++r) dump.attrs.push_back(line);
    // Lines after the cursor line are not looked at, so a summary may follow the dump.
    if (std::getline(in, line) && line.rfind("cursor ", 0) == 0) dump.cursor = line.substr(7);
    if (dump.rows.size() != 25 || dump.attrs.size() != 25 || dump.cursor.empty()) {
        ADD_FAILURE() << "not a dump:\n" << out;
        // Full-sized rows keep a caller's indexing in range, and attrAt reads 0 from them.
        return Dump{std::vector<std::string>(25), std::vector<std::string>(25, std::string(160, '0')), ""};
    }
    return dump;
}

int attrAt(const Dump& dump, int column, int row) {
    // Column 3 of row 2 is the pair at offset 4 of attrs[1]; "1F" gives 31.
    return std::stoi(dump.attrs[row - 1].substr((column - 1) * 2, 2), nullptr, 16);
}

std::string errorLine(const std::string& number, const std::string& message) {
    return "\xE2\x96\xA0 ERROR #" + number + ": " + message + "...";
}

std::string namingDirectory(const std::string& dir, const std::string& text) {
    const std::string path = std::filesystem::canonical(dir).string() + "/PLAYER.DAT";
    // The lookahead demands a record count, so "dvpack: PLAYER.DAT: 235 bytes is less than..."
    // keeps its short name.
    return std::regex_replace(text, std::regex("dvpack: PLAYER\\.DAT: (?=\\d+ records?, )"), "dvpack: " + path + ": ");
}

}  // namespace e2e
