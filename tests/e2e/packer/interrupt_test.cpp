// Ctrl-C while dvpack waits for another run: the program ends by the signal,
// as it would without its own handlers, before anything has changed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "held_lock.h"
#include "packer/game_dir.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;

TEST(DvpackInterrupted, ACtrlCWhileWaitingEndsTheRunWithNothingChanged) {
    const TempDir game;
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    putFile("PLAYER.DAT", records("LDL"));
    putFile("MAIL2.DAT", "two");
    const Snapshot before = snapshot();
    e2e::HeldLock other(game.path());
    ASSERT_TRUE(other.held());
    e2e::Started waiting(game.path());
    const std::string told = "dvpack: waiting for another dvpack run in this directory to finish\n";
    ASSERT_TRUE(waiting.awaitErr(told));
    waiting.signal(SIGINT);
    const e2e::Outcome outcome = waiting.finish();
    EXPECT_EQ(outcome.exitCode, 128 + SIGINT);
    EXPECT_EQ(outcome.out, "") << "no screen was shown";
    EXPECT_EQ(outcome.err, told);
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
