/*
 * Holds the set-up and helpers the packer's tests share: moving into a throwaway directory and
 * back, building expected paths and screen text, and running code with faults armed. Armed faults
 * and the current directory belong to the whole process, so set-up and tear-down put both back.
 * Work that may end the process goes to a forked child, which changes the same files the parent
 * then inspects.
 */
#include "packer_test.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <regex>
#include <utility>

#include "captured_stderr.h"
#include "console/screen.h"
#include "packer/game/record_scan.h"
#include "packer/mail/run_folders.h"
#include "packer/run.h"
#include "platform/dos/dos.h"

namespace packertest {

void PackerTest::SetUp() {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    oldDir_ = cwd;
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    dos::faults().reset();
    // Diagnostics of earlier tests are theirs.
    (void)takenDiagnostics();
    // g_screen lives on from test to test: back to its start with the machine.
    resetConsole();
}

// Leaves the temporary directory before the member dir is destroyed, which happens after this
// returns.
void PackerTest::TearDown() {
    dos::faults().reset();
    ASSERT_EQ(::chdir(oldDir_.c_str()), 0);
}

void CaseByCase::freshDirectory(const gamedir::Snapshot& files) {
    auto next = std::make_unique<gamedir::TempDir>();
    ASSERT_EQ(::chdir(next->path().c_str()), 0);
    game_ = std::move(next);
    for (const auto& [name, bytes] : files) gamedir::putFile(name, bytes);
}

std::string setAside(const std::string& name) {
    const std::string folder = std::string(kSetAsideFolder) + "/" + runStamp(kStarted);
    return name.empty() ? folder : folder + "/" + name;
}

std::string held(const std::string& name) {
    const std::string folder = setAside(kHeldFolder);
    return name.empty() ? folder : folder + "/" + name;
}

std::string namingCurrentDirectory(const std::string& text) {
    const std::string path = std::filesystem::canonical(std::filesystem::current_path()).string() + "/PLAYER.DAT";
    // The lookahead leaves the count in the text and keeps other messages about PLAYER.DAT as they
    // are; both "1 record, " and "5 records, " match.
    return std::regex_replace(text, std::regex("dvpack: PLAYER\\.DAT: (?=\\d+ records?, )"), "dvpack: " + path + ": ");
}

std::string statusField(const std::string& message) {
    // A 41-character message gets 3 dots and 49 - 41 - 3 = 5 spaces, 51 characters with the
    // brackets. Messages may have at most 46.
    return "[" + message + "..." + std::string(49 - message.size() - 3, ' ') + "]";
}

WorkPlan runsPlan(const std::string& playerName, std::int64_t records, std::optional<std::int32_t> marriedSlot,
                  std::string_view caseReference) {
    const dos::Result<RecordScan> scan = scanRecords(playerName, records);
    // ASSERT can't be used in a function that returns a value, so a failed scan is noted and gives
    // an empty plan.
    EXPECT_TRUE(scan) << playerName;
    return scan ? planSlots(scan->deleted, marriedSlot, caseReference) : WorkPlan{};
}

std::function<void()> cutOffAt(dos::Kind kind, std::uint64_t n) {
    // _exit runs no destructors and flushes no buffers, so nothing tidies up after the cut.
    return [kind, n] { dos::faults().onNth(kind, n, [] { ::_exit(kCutOff); }); };
}

int exitCodeInChild(const std::function<int()>& body, const std::function<void()>& arm) {
    const pid_t child = ::fork();
    if (child == 0) {
        dos::faults().reset();
        if (arm) arm();
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::uint64_t callsInChild(dos::Kind kind, const std::function<void()>& body, const std::function<void()>& arm) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        dos::faults().reset();
        if (arm) arm();
        body();
        const std::uint64_t calls = dos::faults().calls(kind);
        (void)!::write(pipeFds[1], &calls, sizeof calls);
        ::_exit(0);
    }
    std::uint64_t calls = 0;
    (void)!::read(pipeFds[0], &calls, sizeof calls);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::waitpid(child, nullptr, 0);
    return calls;
}

// A link counts as a Rename call. Only the first is refused, so the rename that moves the original
// aside can still work.
void refuseLinks() { dos::faults().failNth(dos::Kind::Rename, 1, dos::Repeat::Once, EPERM); }

void forEachFailedCall(dos::Kind kind, dos::Repeat repeat, const std::function<void()>& freshCase,
                       const std::function<void(const std::string& what)>& body) {
    // A run without faults first counts the calls: with 3 of them body runs for n = 1, 2 and 3,
    // with none not at all.
    freshCase();
    dos::faults().reset();
    (void)packingRun();
    const std::uint64_t calls = dos::faults().calls(kind);
    for (std::uint64_t n = 1; n <= calls; ++n) {
        // Set up before arming, so the set-up's own calls neither fail nor shift n.
        freshCase();
        dos::faults().reset();
        dos::faults().failNth(kind, n, repeat);
        body((repeat == dos::Repeat::Once ? "call " : "from call ") + std::to_string(n) + " of kind " +
             std::to_string(static_cast<int>(kind)));
    }
}

}  // namespace packertest
