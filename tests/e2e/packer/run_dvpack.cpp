#include "run_dvpack.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

namespace e2e {

namespace {

// Reads both pipes to their ends, so neither can fill and stall the child.
void drain(int outFd, int errFd, Outcome& outcome) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

Outcome runDvpack(const std::string& dir, const std::vector<std::string>& env,
                  const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper) {
    std::vector<std::string> settings = {"PATH=/usr/bin:/bin", "DVPACK_CLOCK=virtual", "DVPACK_DISPLAY=dump"};
    settings.insert(settings.end(), env.begin(), env.end());
    std::vector<std::string> argv = wrapper;
    argv.push_back(DVPACK_BINARY);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> envp;
    for (std::string& s : settings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    Outcome outcome;
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
        ADD_FAILURE() << "no pipes";
        return outcome;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    drain(outPipe[0], errPipe[0], outcome);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

Dump parseDump(const std::string& out) {
    Dump dump;
    std::istringstream in(out);
    std::string line;
    for (int r = 0; r < 25 && std::getline(in, line); ++r) dump.rows.push_back(line);
    for (int r = 0; r < 25 && std::getline(in, line); ++r) dump.attrs.push_back(line);
    if (std::getline(in, line) && line.rfind("cursor ", 0) == 0) dump.cursor = line.substr(7);
    if (dump.rows.size() != 25 || dump.attrs.size() != 25 || dump.cursor.empty()) {
        ADD_FAILURE() << "not a dump:\n" << out;
        return Dump{std::vector<std::string>(25), std::vector<std::string>(25, std::string(160, '0')), ""};
    }
    return dump;
}

int attrAt(const Dump& dump, int column, int row) {
    return std::stoi(dump.attrs[row - 1].substr((column - 1) * 2, 2), nullptr, 16);
}

std::string errorLine(const std::string& number, const std::string& message) {
    return "\xE2\x96\xA0 ERROR #" + number + ": " + message + "...";
}

}  // namespace e2e
