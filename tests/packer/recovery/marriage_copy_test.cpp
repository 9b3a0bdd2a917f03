// A run killed after its commit and before the marriage's new number is in
// place, then its directory copied: the recovery in the copy writes the
// number there too, though a copy gives the file another inode and, without
// -a, another time. Otherwise the next pack would read the old number
// against the packed slots.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "game_dir.h"
#include "packer/check/check.h"
#include "packer/recovery/recovery.h"
#include "packer/startup.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::CaseByCase;
using packertest::cutOffAt;
using packertest::exitCodeInChild;
using packertest::kCutOff;

const Snapshot kBefore = {{"PLAYER.DAT", records("LDLDL")}, {"MAIL1.DAT", "dropped\n"}, {"MAIL2.DAT", "two\r\n"},
                          {"MAIL3.DAT", "dropped"},         {"MAIL4.DAT", "four\n"},    {"MARRAGE.DAT", "4"}};
const Snapshot kAfter = {{"PLAYER.DAT", liveRecord(0) + liveRecord(2) + liveRecord(4)},
                         {"MAIL1.DAT", "two\r\n"},
                         {"MAIL2.DAT", "four\r\n"},
                         {"MARRAGE.DAT", "2\r\n"}};

int runInChild(const std::function<void()>& arm = {}) {
    return exitCodeInChild([] { return packDataDirectory(); }, arm);
}

// The calls of every kind a whole run makes, counted in a child.
std::uint64_t callsOfARun() {
    return packertest::callsInChild(Kind::Any, [] { (void)packDataDirectory(); });
}

// What --check prints, run in a child with its standard output in path.
std::string checkOutput(const std::string& path) {
    (void)exitCodeInChild([&path] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) return 98;
        const int code = checkDataDirectory();
        std::fflush(stdout);
        return code;
    });
    return fileBytes(path);
}

std::string currentDirectory() {
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) == nullptr ? std::string() : std::string(path);
}

// Committed, and the marriage file still as the run read it.
bool betweenCommitAndMarriage() {
    return present("DVPACK.JNL") && fileBytes("DVPACK.JNL").find("\ncommit ") != std::string::npos &&
           fileBytes("MARRAGE.DAT") == "4";
}

using MarriageInACopy = CaseByCase;

TEST_F(MarriageInACopy, ARunKilledBeforeItsMarriageIsFinishedInACopy) {
    struct Case {
        const char* copy;  // the command, given the source and the copy
    };
    const Case cases[] = {{"cp -a"}, {"cp -r"}};
    freshDirectory(kBefore);
    const std::uint64_t calls = callsOfARun();
    ASSERT_GT(calls, 20u);
    // From the last call back: the few after the marriage's rename, then those before it back to the commit.
    int killedThere = 0;
    for (std::uint64_t n = calls; n >= 1; --n) {
        freshDirectory(kBefore);
        ASSERT_EQ(runInChild(cutOffAt(Kind::Any, n)), kCutOff) << "cut off at call " << n;
        if (!betweenCommitAndMarriage()) {
            if (killedThere > 0) break;
            continue;
        }
        ++killedThere;
        const std::string source = currentDirectory();
        for (const Case& c : cases) {
            const std::string what = std::string(c.copy) + ", cut off at call " + std::to_string(n);
            const TempDir copies;
            const std::string copy = copies.path() + "/game";
            ASSERT_EQ(std::system((std::string(c.copy) + " " + source + " " + copy).c_str()), 0) << what;
            ASSERT_EQ(::chdir(copy.c_str()), 0) << what;
            // The dry run foresees the number the recovery writes, and the plan made with it.
            EXPECT_NE(checkOutput(copies.path() + "/check.txt").find("MARRAGE.DAT: 2 -> 2"), std::string::npos) << what;
            EXPECT_EQ(runInChild(), 1) << what;
            EXPECT_EQ(snapshot(), kAfter) << what;
            ASSERT_EQ(::chdir(source.c_str()), 0) << what;
        }
    }
    EXPECT_GT(killedThere, 0);
}

}  // namespace
