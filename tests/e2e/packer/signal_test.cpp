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

std::vector<std::string> sigtermAtWrite(int n) {
    return {STRACE_BINARY, "-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
            "inject=write:signal=TERM:when=" + std::to_string(n)};
}

TEST(DvpackSignal, EndsByTheSignalWithEverythingPutBackOrFinished) {
    bool packedSeen = false;
    bool originalSeen = false;
    for (int n = 1; n < 60; ++n) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        for (const auto& [name, bytes] : kBefore) putFile(name, bytes);
        const e2e::Outcome outcome = e2e::runDvpack(game.path(), {}, {}, sigtermAtWrite(n));
        const std::string what = "SIGTERM at write " + std::to_string(n);
        ASSERT_EQ(::chdir("/"), 0);
        // Past the run's last write the signal never comes.
        if (outcome.exitCode == 1) break;
        EXPECT_EQ(outcome.exitCode, 128 + SIGTERM) << what << "\n" << outcome.err;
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

}  // namespace
