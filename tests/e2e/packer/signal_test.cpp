// The dvpack binary sent SIGTERM at its N-th write system call, under strace:
// it ends by the signal, with its screen printed and the window off it, and
// the directory as it was or as one whole run leaves it, the first for every
// signal before the new player file was on disk, the second for every later one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "packer/game_dir.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;

const std::string kOriginal = records("LDLDL");
const std::string kPacked = liveRecord(0) + liveRecord(2) + liveRecord(4);
const Snapshot kBefore = {{"PLAYER.DAT", kOriginal}, {"MAIL2.DAT", "two\r\n"}, {"MAIL4.DAT", "four\r\n"}, {"MARRAGE.DAT", "4"}};
const Snapshot kAfter = {{"PLAYER.DAT", kPacked}, {"MAIL1.DAT", "two\r\n"}, {"MAIL2.DAT", "four\r\n"}, {"MARRAGE.DAT", "2\r\n"}};

std::vector<std::string> signalAtWrite(int n, const std::string& name) {
    return {STRACE_BINARY, "-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
            "inject=write:signal=" + name + ":when=" + std::to_string(n)};
}

struct Case {
    int sig;
    const char* name;
};

class DvpackSignal : public testing::TestWithParam<Case> {};

// Without a terminal display a hang-up is one more termination signal.
TEST_P(DvpackSignal, EndsByTheSignalWithEverythingPutBackOrFinished) {
    const int sig = GetParam().sig;
    bool packedSeen = false;
    bool originalSeen = false;
    for (int n = 1; n < 60; ++n) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        for (const auto& [name, bytes] : kBefore) putFile(name, bytes);
        const e2e::Outcome outcome = e2e::runDvpack(game.path(), {}, {}, signalAtWrite(n, GetParam().name));
        const std::string what = std::string("SIG") + GetParam().name + " at write " + std::to_string(n);
        ASSERT_EQ(::chdir("/"), 0);
        // Past the run's last write the signal never comes.
        if (outcome.exitCode == 1) break;
        EXPECT_EQ(outcome.exitCode, 128 + sig) << what << "\n" << outcome.err;
        const Snapshot after = snapshot(game.path());
        if (after == kAfter) {
            packedSeen = true;
        } else {
            EXPECT_EQ(after, kBefore) << what;
            EXPECT_FALSE(packedSeen) << what << ": put back after an earlier signal had let the run finish";
            originalSeen = true;
        }
        // The display finished: the screen is printed, without the window's frame.
        if (outcome.out.find("cursor ") == std::string::npos) continue;  // cut off before the window opened
        const e2e::Dump dump = e2e::parseDump(outcome.out);
        EXPECT_EQ(dump.rows[7].find("\xE2\x94\x8C"), std::string::npos) << what;
        EXPECT_NE(dump.cursor.find("shape 7 8"), std::string::npos) << what << ": " << dump.cursor;
    }
    EXPECT_TRUE(packedSeen);
    EXPECT_TRUE(originalSeen);
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, DvpackSignal, testing::Values(Case{SIGTERM, "TERM"}, Case{SIGHUP, "HUP"}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Under nohup the hang-up never reaches the run.
TEST(DvpackHangup, IgnoredFromTheStartTheRunGoesOnToItsEnd) {
    for (int n : {3, 8, 15}) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        for (const auto& [name, bytes] : kBefore) putFile(name, bytes);
        std::vector<std::string> wrapper = {NOHUP_BINARY};
        for (const std::string& arg : signalAtWrite(n, "HUP")) wrapper.push_back(arg);
        const e2e::Outcome outcome = e2e::runDvpack(game.path(), {}, {}, wrapper);
        ASSERT_EQ(::chdir("/"), 0);
        EXPECT_EQ(outcome.exitCode, 1) << "SIGHUP at write " << n << "\n" << outcome.err;
        EXPECT_TRUE(snapshot(game.path()) == kAfter) << "SIGHUP at write " << n;
    }
}

}  // namespace
