/*
 * Finds which processes have given files open, or work in a given directory, by comparing device
 * and inode numbers instead of paths. For files, names are resolved to such keys, one walk over
 * /proc matches them against descriptors and mappings, and a lease probe then settles files for
 * which /proc showed no holder. For directories, each process's current directory is compared,
 * leaving out this process, its ancestors and other runs of the same program. Processes that end
 * or can't be read during the walk simply add nothing.
 */
#include "platform/dos/in_use.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "platform/dos/resolve.h"

namespace dos {

namespace {

using Key = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

Key keyOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

std::string procPath(int pid, const char* what) { return "/proc/" + std::to_string(pid) + "/" + what; }

// A /proc file whole; empty where it can't be read (the process ended, or is another's).
std::string readProcFile(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    // Read in rounds until nothing more comes, as a maps file can be longer than one buffer.
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// The kernel ends comm with a newline, which is dropped; a process that has ended gives an empty
// command.
std::string commandOf(int pid) {
    std::string command = readProcFile(procPath(pid, "comm"));
    if (!command.empty() && command.back() == '\n') command.pop_back();
    return command;
}

// Every process /proc lists, by its number.
std::vector<int> processes() {
    std::vector<int> pids;
    DIR* proc = ::opendir("/proc");
    // With no /proc to read the list is empty, and whoHasOpen relies on the lease alone.
    if (proc == nullptr) return pids;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only a name that is a number to its end counts: "1234" passes, while "self" stops strtol
        // at its first letter.
        if (*end == '\0' && pid > 0) pids.push_back(static_cast<int>(pid));
    }
    ::closedir(proc);
    return pids;
}

bool statOf(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// The files a process holds open through a descriptor: each link's target.
std::set<Key> openThroughDescriptors(int pid) {
    std::set<Key> keys;
    const std::string fds = procPath(pid, "fd");
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr) return keys;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        struct stat st {};
        // stat follows the /proc link to the open file itself, so a file renamed since it was
        // opened still matches. Sockets, pipes and devices are dropped.
        if (statOf(fds + "/" + entry->d_name, st) && S_ISREG(st.st_mode)) keys.insert(keyOf(st));
    }
    ::closedir(dir);
    return keys;
}

// The files a process has mapped: "start-end perms offset major:minor inode path" a line.
std::set<Key> mapped(int pid) {
    std::set<Key> keys;
    const std::string maps = readProcFile(procPath(pid, "maps"));
    std::size_t at = 0;
    while (at < maps.size()) {
        std::size_t end = maps.find('\n', at);
        if (end == std::string::npos) end = maps.size();
        const std::string line = maps.substr(at, end - at);
        at = end + 1;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // Skips the address, permissions and offset, then reads the device in hex and the inode in
        // decimal: "7f00-7f10 r-xp 00000000 08:01 1234 /x" gives 8, 1 and 1234. Mappings with no
        // file behind them have inode 0 and are left out.
        if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %llu", &major, &minor, &inode) == 3 && inode != 0) {
            // makedev joins the two halves into the form st_dev has, so these keys compare with
            // those of keyOf.
            keys.insert({makedev(major, minor), inode});
        }
    }
    return keys;
}

std::set<Key> heldBy(int pid) {
    std::set<Key> keys = openThroughDescriptors(pid);
    // A file can stay mapped after its descriptor is closed, so both sources are needed. The set
    // keeps one key for a file found in both, so a process is listed once for it.
    keys.merge(mapped(pid));
    return keys;
}

// The lease is let go at once; a game that opens the file meanwhile waits
// that long. Its break signal is one ignored by default, never SIGIO, whose
// default would end the run.
int leaseProbe(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for another process to give up a lease; O_NOFOLLOW
    // refuses a link put in the file's place since the lookup.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    int err = 0;
    // The signal is set first, and if that fails no lease is tried. A write lease is granted only
    // while no other open of the file exists, which is what makes it an answer.
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) err = errno;
    if (err == 0) (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    return err;
}

int parentOf(int pid) {
    const std::string stat = readProcFile(procPath(pid, "stat"));
    // The command in parentheses may hold spaces and parentheses itself.
    const std::size_t close = stat.rfind(')');
    int parent = 0;
    // Skips the one-letter state and reads the parent's number: "42 (a) b) S 7" leaves " S 7"
    // after the last parenthesis and gives 7. Zero stands for no parent known.
    if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent) != 1) return 0;
    return parent;
}

std::set<int> selfAndAncestors() {
    std::set<int> pids;
    // Climbs until the parent is 0; insert refuses a number already seen, so the walk ends even if
    // numbers reused meanwhile form a loop.
    for (int pid = static_cast<int>(::getpid()); pid > 0 && pids.insert(pid).second;) pid = parentOf(pid);
    return pids;
}

}  // namespace

// Errors from opening the file come here too, so one this account may not read (EACCES) is
// Unknown, not Free.
Use leaseAnswer(int err) {
    if (err == 0) return Use::Free;
    if (err == EAGAIN || err == EWOULDBLOCK) return Use::InUse;
    return Use::Unknown;
}

std::vector<FileUse> whoHasOpen(std::span<const std::string> names) {
    std::vector<FileUse> uses;
    // Lets each key met in /proc be looked up directly, instead of comparing it with every name
    // asked for.
    std::map<Key, std::size_t> wanted;  // by the file, its place in uses
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        uses.push_back(FileUse{name, Use::Free, {}});
        const Result<detail::Resolved> found = detail::resolve(name, Op::Query);
        const bool regular = found && found->found == Found::Exists && S_ISREG(found->st.st_mode);
        // Kept in step with uses by index; an empty path marks a name with no regular file behind
        // it, which is never probed and stays Free.
        paths.push_back(regular ? found->path() : "");
        if (regular) wanted.emplace(keyOf(found->st), uses.size() - 1);
    }
    if (wanted.empty()) return uses;
    const int self = static_cast<int>(::getpid());
    // This process's own descriptor would make the lease fail just as another's does, so files it
    // holds are not probed.
    std::set<std::size_t> ownOpen;
    for (const int pid : processes()) {
        for (const Key& key : heldBy(pid)) {
            const auto hit = wanted.find(key);
            if (hit == wanted.end()) continue;
            if (pid == self) {
                ownOpen.insert(hit->second);
            } else {
                uses[hit->second].holders.push_back(Holder{pid, commandOf(pid)});
            }
        }
    }
    for (std::size_t i = 0; i < uses.size(); ++i) {
        if (!uses[i].holders.empty()) {
            uses[i].use = Use::InUse;
        } else if (!paths[i].empty() && !ownOpen.contains(i)) {
            const int err = leaseProbe(paths[i]);
            // Gone since the lookup: nobody has it open.
            uses[i].use = err == ENOENT ? Use::Free : leaseAnswer(err);
        }
    }
    return uses;
}

FileUse whoHasOpen(std::string_view name) {
    const std::string names[] = {std::string(name)};
    // One result is returned for each name, so front is always there.
    return whoHasOpen(names).front();
}

std::vector<Holder> othersWorkingIn(std::string_view dir) {
    std::vector<Holder> others;
    struct stat here {};
    // An empty name goes straight to ".", as there is no entry to resolve.
    if (dir.empty()) {
        if (!statOf(".", here)) return others;
    } else {
        const Result<detail::Resolved> found = detail::resolve(dir, Op::Query);
        if (!found || found->found != Found::Exists || !statOf(found->path(), here)) return others;
    }
    const std::set<int> ours = selfAndAncestors();
    struct stat program {};
    const bool knownProgram = statOf("/proc/self/exe", program);
    for (const int pid : processes()) {
        if (ours.contains(pid)) continue;
        struct stat cwd {};
        // A process whose current directory can't be read, such as another account's, is passed
        // over and not reported.
        if (!statOf(procPath(pid, "cwd"), cwd) || keyOf(cwd) != keyOf(here)) continue;
        // Another run of this program waits for the lock: not a game.
        struct stat exe {};
        // Compared by file, not by command name. If either program can't be identified, the
        // process is still listed.
        if (knownProgram && statOf(procPath(pid, "exe"), exe) && keyOf(exe) == keyOf(program)) continue;
        others.push_back(Holder{pid, commandOf(pid)});
    }
    return others;
}

}  // namespace dos
