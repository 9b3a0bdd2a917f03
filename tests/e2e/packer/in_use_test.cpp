// The real dvpack while a game of the test's own holds one of the data files
// open: the refusal, its exit code, the process named, and nothing changed;
// --check foreseeing the same; --wait outlasting a game that closes the file,
// and --wait 0 refusing at once; the line where leases can't be taken.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "held_lock.h"
#include "packer/game_dir.h"
#include "run_dvpack.h"
#include "support/game_process.h"

namespace {

using namespace gamedir;
using testsupport::GameProcess;
using testsupport::holdMapped;
using testsupport::holdOpen;

const std::string kOriginal = records("LDLDL");
// MAIL2.DAT is a moving player's, MAIL3.DAT a dropped slot's; the married player moves.
const Snapshot kBefore = {
    {"PLAYER.DAT", kOriginal}, {"MAIL2.DAT", "two\r\n"}, {"MAIL3.DAT", "three\r\n"}, {"MARRAGE.DAT", "4\r\n"}};
const Snapshot kAfter = {
    {"PLAYER.DAT", liveRecord(0) + liveRecord(2) + liveRecord(4)}, {"MAIL1.DAT", "two\r\n"}, {"MARRAGE.DAT", "2\r\n"}};

const std::string kPlayerLine = e2e::errorLine("0010", "Unable to open Player Data File (PLAYER.DAT) for reading");
const std::string kMarriageLine = e2e::errorLine("0100", "File Write Error");
const std::string kMailLine = e2e::errorLine("-130", "Error Reading or Writing Mail File(s)");

enum class Hold { ReadOnly, ReadWrite, Mapped };

bool hold(Hold how, const std::string& name) {
    switch (how) {
    case Hold::ReadOnly: return holdOpen(name.c_str(), O_RDONLY);
    case Hold::ReadWrite: return holdOpen(name.c_str(), O_RDWR);
    case Hold::Mapped: return holdMapped(name.c_str());
    }
    return false;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class InUse : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        for (const auto& [name, bytes] : kBefore) putFile(name, bytes);
    }
    void TearDown() override { ASSERT_EQ(::chdir("/"), 0); }

    // The line naming the game's process, and the warning of it working in the directory.
    static std::string openLine(const std::string& name, int pid) {
        return "dvpack: " + name + " is open in process " + std::to_string(pid) + " (gamed)";
    }
    static std::string workingLine(int pid) {
        return "dvpack: warning: process " + std::to_string(pid) + " (gamed) works in this directory";
    }

    TempDir game;
};

TEST_F(InUse, AGameWithAFileOpenStopsTheRunBeforeAnythingChanges) {
    struct Case {
        const char* what;
        const char* file;
        Hold how;
        std::vector<std::string> arguments;
        int exitCode;
        std::string errorLine;  // on the screen; empty for --check, which prints it
    };
    const Case cases[] = {
        {"PLAYER.DAT read-only", "PLAYER.DAT", Hold::ReadOnly, {}, 10, kPlayerLine},
        {"PLAYER.DAT read-write", "PLAYER.DAT", Hold::ReadWrite, {}, 10, kPlayerLine},
        {"PLAYER.DAT mapped", "PLAYER.DAT", Hold::Mapped, {}, 10, kPlayerLine},
        {"PLAYER.DAT, --wait 0", "PLAYER.DAT", Hold::ReadOnly, {"--wait", "0"}, 10, kPlayerLine},
        {"MARRAGE.DAT", "MARRAGE.DAT", Hold::ReadOnly, {}, 100, kMarriageLine},
        {"a moving player's mail", "MAIL2.DAT", Hold::ReadOnly, {}, 13, kMailLine},
        {"a dropped slot's mail, read-write", "MAIL3.DAT", Hold::ReadWrite, {}, 13, kMailLine},
        {"a moving player's mail past --wait 1", "MAIL2.DAT", Hold::ReadOnly, {"--wait=1"}, 13, kMailLine},
        {"--check, PLAYER.DAT", "PLAYER.DAT", Hold::ReadOnly, {"--check"}, 10, ""},
        {"--check, MARRAGE.DAT", "MARRAGE.DAT", Hold::ReadWrite, {"--check"}, 100, ""},
        {"--check, a moving player's mail", "MAIL2.DAT", Hold::ReadOnly, {"--check"}, 13, ""},
    };
    for (const Case& c : cases) {
        GameProcess gamed([&] { return hold(c.how, c.file); });
        ASSERT_TRUE(gamed.ready()) << c.what;
        const e2e::Outcome outcome = e2e::runDvpack(game.path(), {}, c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << "\n" << outcome.err;
        EXPECT_TRUE(contains(outcome.err, workingLine(gamed.pid()))) << c.what << "\n" << outcome.err;
        const bool waits = c.arguments == std::vector<std::string>{"--wait=1"};
        EXPECT_EQ(contains(outcome.err, "; waiting for it to be closed"), waits) << c.what << "\n" << outcome.err;
        if (c.errorLine.empty()) {
            // A check prints the why of each error it foresees.
            const std::string why = openLine(c.file, gamed.pid()).substr(std::string("dvpack: ").size());
            EXPECT_TRUE(contains(outcome.out, why)) << c.what << "\n" << outcome.out;
        } else {
            EXPECT_TRUE(contains(outcome.err, openLine(c.file, gamed.pid()))) << c.what << "\n" << outcome.err;
            const std::vector<std::string> rows = e2e::parseDump(outcome.out).rows;
            const auto shown = [&](const std::string& row) { return row.starts_with(c.errorLine); };
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), shown)) << c.what;
        }
        EXPECT_EQ(snapshot(), kBefore) << c.what;
    }
}

TEST_F(InUse, WaitingOutlastsAGameThatClosesTheFile) {
    for (const char* file : {"PLAYER.DAT", "MAIL2.DAT"}) {
        GameProcess gamed([&] { return hold(Hold::ReadOnly, file); });
        ASSERT_TRUE(gamed.ready()) << file;
        e2e::Started run(game.path(), {}, e2e::Streams::Apart, {"--wait", "60"});
        ASSERT_TRUE(run.awaitErr(std::string(file) + " is open in process " + std::to_string(gamed.pid()) +
                                 " (gamed); waiting for it to be closed"))
            << file;
        EXPECT_EQ(snapshot(), kBefore) << file << ": nothing done while waiting";
        gamed.close();
        const e2e::Outcome outcome = run.finish();
        EXPECT_EQ(outcome.exitCode, 1) << file << "\n" << outcome.err;
        EXPECT_EQ(snapshot(), kAfter) << file;
        for (const auto& [name, bytes] : kBefore) putFile(name, bytes);
        ::unlink("MAIL1.DAT");
    }
}

TEST_F(InUse, TheLockIsWaitedForUntilTheDeadline) {
    e2e::HeldLock other(game.path());
    ASSERT_TRUE(other.held());
    const e2e::Outcome refused = e2e::runDvpack(game.path(), {}, {"--wait", "0"});
    EXPECT_EQ(refused.exitCode, 10) << refused.err;
    EXPECT_TRUE(contains(refused.err, "another dvpack run still holds this directory after 0 seconds")) << refused.err;
    EXPECT_FALSE(contains(refused.err, "waiting")) << refused.err;
    EXPECT_EQ(snapshot(), kBefore);
    e2e::Started waiting(game.path(), {}, e2e::Streams::Apart, {"--wait", "60"});
    ASSERT_TRUE(waiting.awaitErr("waiting for another dvpack run in this directory to finish"));
    other.release();
    const e2e::Outcome packed = waiting.finish();
    EXPECT_EQ(packed.exitCode, 1) << packed.err;
    EXPECT_EQ(snapshot(), kAfter);
}

// Another user's files: no lease without CAP_LEASE, /proc alone answers.
TEST_F(InUse, WhereNoLeaseCanBeTakenOneLineSaysWhatGoesUndetected) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run dvpack as another user";
    ASSERT_EQ(::chmod(game.path().c_str(), 0755), 0);
    const e2e::Outcome outcome = e2e::runDvpack(game.path(), {}, {"--check"},
                                                {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    const std::string line = "dvpack: warning: file leases are not available here: a game that opens the files "
                             "during the run is not detected\n";
    EXPECT_TRUE(contains(outcome.err, line)) << outcome.err;
    EXPECT_EQ(outcome.err.find(line), outcome.err.rfind(line)) << "once a run";
    EXPECT_EQ(snapshot(), kBefore);
}

}  // namespace
