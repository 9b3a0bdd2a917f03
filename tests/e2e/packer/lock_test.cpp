// The real dvpack with another run in the same directory, with what an
// interrupted run left, and with what it tells the operator on standard
// error, in order with the screen it leaves.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "held_lock.h"
#include "packer/game_dir.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;
using e2e::HeldLock;
using e2e::Outcome;
using e2e::Started;
using e2e::Streams;

// Runs dvpack beside another run, or beside the leftovers of one, and checks standard error to the
// letter along with the files. A lock held by the test makes the runs wait at a known point, and
// letting it go sets them off. Two runs may finish in either order, so those tests first work out
// which one packed and then expect the matching summary from each. Where the order of messages and
// screen matters, both streams are read as one.
constexpr const char* kWaiting = "dvpack: waiting for another dvpack run in this directory to finish\n";
constexpr const char* kAtStart = "1 1 shape 7 8 page 0";
const std::string kOriginal = records("LDLDL");
const Snapshot kBefore = {{"PLAYER.DAT", kOriginal}, {"MAIL2.DAT", "two\r\n"}, {"MAIL4.DAT", "four\r\n"}};
// Slot 2 becomes 1 and slot 4 becomes 2, so MAIL2.DAT is both a source and a target: its old text
// must reach MAIL1.DAT before the mail of slot 4 takes the name.
const Snapshot kAfter = {
    {"PLAYER.DAT", liveRecord(0) + liveRecord(2) + liveRecord(4)}, {"MAIL1.DAT", "two\r\n"}, {"MAIL2.DAT", "four\r\n"}};

// The summary lines of the run that packs kBefore, and of one that finds kAfter.
const std::string kPackedSummary =
    "dvpack: PLAYER.DAT: 5 records, 3 kept, 2 dropped; 2 mail files moved, 0 deleted, 0 set aside\n";
// The second run finds the 3 records the first one kept, with nothing left to drop or move.
const std::string kRepackedSummary =
    "dvpack: PLAYER.DAT: 3 records, 3 kept, 0 dropped; 0 mail files moved, 0 deleted, 0 set aside\n";

// Writes plain files only; a "<dir>" entry would become a file with that text.
void putAll(const Snapshot& files) {
    for (const auto& [name, bytes] : files) putFile(name, bytes);
}

// A completed run leaves the blank page as it found it, the cursor at its start.
void expectCompleted(const Outcome& outcome, const char* which) {
    // A completed run exits with 1, not 0.
    EXPECT_EQ(outcome.exitCode, 1) << which << "\n" << outcome.err;
    const e2e::Dump dump = e2e::parseDump(outcome.out);
    EXPECT_EQ(dump.rows, std::vector<std::string>(25, std::string(80, ' '))) << which;
    EXPECT_EQ(dump.cursor, kAtStart) << which;
}

class DvpackWithOthers : public testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<TempDir>();
        ASSERT_EQ(::chdir(game->path().c_str()), 0);
        packedSummary = e2e::namingDirectory(game->path(), kPackedSummary);
        repackedSummary = e2e::namingDirectory(game->path(), kRepackedSummary);
    }
    void TearDown() override { ASSERT_EQ(::chdir("/"), 0); }

    std::unique_ptr<TempDir> game;
    std::string packedSummary;
    std::string repackedSummary;
};

TEST_F(DvpackWithOthers, TwoRunsWaitingForTheLockBothEndWithThePackedResult) {
    putAll(kBefore);
    HeldLock other(game->path());
    ASSERT_TRUE(other.held());
    Started first(game->path());
    Started second(game->path());
    ASSERT_TRUE(first.awaitErr(kWaiting));
    ASSERT_TRUE(second.awaitErr(kWaiting));
    EXPECT_EQ(snapshot(), kBefore) << "nothing done while waiting";
    other.release();
    const Outcome one = first.finish();
    const Outcome two = second.finish();
    expectCompleted(one, "first");
    expectCompleted(two, "second");
    // Either may go first: one packs, the other finds it packed.
    const bool oneFirst = one.err == kWaiting + packedSummary;
    EXPECT_EQ(one.err, kWaiting + (oneFirst ? packedSummary : repackedSummary));
    EXPECT_EQ(two.err, kWaiting + (oneFirst ? repackedSummary : packedSummary));
    EXPECT_EQ(snapshot(), kAfter);
}

// Whichever wins, the other waits for it or starts after it.
TEST_F(DvpackWithOthers, TwoRunsStartedTogetherBothEndWithThePackedResult) {
    putAll(kBefore);
    Started first(game->path());
    Started second(game->path());
    const Outcome one = first.finish();
    const Outcome two = second.finish();
    expectCompleted(one, "first");
    expectCompleted(two, "second");
    const bool oneFirst = one.err.ends_with(packedSummary);
    const Outcome& packer = oneFirst ? one : two;
    const Outcome& repacker = oneFirst ? two : one;
    EXPECT_TRUE(packer.err == packedSummary || packer.err == kWaiting + packedSummary) << packer.err;
    EXPECT_TRUE(repacker.err == repackedSummary || repacker.err == kWaiting + repackedSummary) << repacker.err;
    EXPECT_EQ(snapshot(), kAfter);
}

// An interrupted run left the players in its temporary file and no PLAYER.DAT.
TEST_F(DvpackWithOthers, ALeftoverTemporaryFileIsWarnedOfBeforeTheScreenAndLeftAlone) {
    putFile("RCTP0.$$$", kOriginal);
    makeDir("PLTMP");
    putFile("PLTMP/RCTP3.$$$", kOriginal);
    const Outcome outcome = Started(game->path(), {}, Streams::Together).finish();
    EXPECT_EQ(outcome.exitCode, 10);
    const std::string warnings =
        "dvpack: warning: PLTMP/RCTP3.$$$ may hold player data from an interrupted run; it is left as it is\n"
        "dvpack: warning: RCTP0.$$$ may hold player data from an interrupted run; it is left as it is\n";
    const std::string diagnostic = "dvpack: open PLAYER.DAT: No such file or directory\n";
    ASSERT_EQ(outcome.out.substr(0, warnings.size()), warnings) << outcome.out;
    ASSERT_GE(outcome.out.size(), warnings.size() + diagnostic.size());
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - diagnostic.size()), diagnostic) << "after the screen";
    const e2e::Dump dump = e2e::parseDump(outcome.out.substr(warnings.size()));
    ASSERT_EQ(dump.rows.size(), 25u);
    EXPECT_EQ(dump.rows[1].rfind(e2e::errorLine("0010", "Unable to open Player Data File (PLAYER.DAT) for reading"), 0),
              0u);
    EXPECT_EQ(snapshot(), (Snapshot{{"PLTMP", "<dir>"}, {"PLTMP/RCTP3.$$$", kOriginal}, {"RCTP0.$$$", kOriginal}}));
}

TEST_F(DvpackWithOthers, ARunBesideALeftoverPacksAndLeavesIt) {
    putAll(kBefore);
    putFile("RCTP0.$$$", "left by an interrupted run");
    const Outcome outcome = e2e::runDvpack(game->path());
    expectCompleted(outcome, "run");
    EXPECT_EQ(outcome.err,
              "dvpack: warning: RCTP0.$$$ may hold player data from an interrupted run; it is left as it is\n" +
                  packedSummary);
    Snapshot after = kAfter;
    after["RCTP0.$$$"] = "left by an interrupted run";
    EXPECT_EQ(snapshot(), after);
}

TEST_F(DvpackWithOthers, DiagnosticsFollowTheScreenAndLeaveItAsItWas) {
    putAll(kBefore);
    const TempDir other("/dev/shm");
    const Outcome outcome = Started(game->path(), {"TMP=" + other.path()}, Streams::Together).finish();
    EXPECT_EQ(outcome.exitCode, 20);
    const e2e::Dump dump = e2e::parseDump(outcome.out);
    ASSERT_EQ(dump.rows.size(), 25u);
    EXPECT_EQ(dump.rows[10].rfind(e2e::errorLine("-020", "Unable to rename Player Data File"), 0), 0u);
    const std::string diagnostic =
        "dvpack: link PLAYER.DAT to " + other.path() + "/RCTP0.$$$: Invalid cross-device link\n";
    ASSERT_GE(outcome.out.size(), diagnostic.size());
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - diagnostic.size()), diagnostic) << outcome.out;
    EXPECT_EQ(snapshot(), kBefore);
}

}  // namespace
