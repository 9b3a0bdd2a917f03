// dvpack --check where a run was cut off under strace: it says what the
// recovery would do with the journal, plans on the state it leaves, changes
// nothing, and the run that follows does what it said.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "check_foretold.h"
#include "packer/game_dir.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;

const Snapshot kBefore = {
    {"PLAYER.DAT", records("LDLDL")}, {"MAIL2.DAT", "two\r\n"}, {"MAIL4.DAT", "four\r\n"}, {"MARRAGE.DAT", "4"}};

std::vector<std::string> traced(const std::string& call, const std::string& injection) {
    return {STRACE_BINARY, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e", "inject=" + call + injection};
}

std::vector<std::string> killedAt(const std::string& call, int n) {
    return traced(call, ":signal=KILL:when=" + std::to_string(n));
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DvpackCheckRecovery, SaysWhatTheRecoveryWouldDoAndPlansOnWhatItLeaves) {
    struct Case {
        const char* what;
        std::vector<std::string> cutOff;
        std::function<void(const std::string& dir)> then;  // what changes on disk meanwhile
        int exitCode;                                      // the check's
        std::string told;                                  // of the journal
        bool uncertain;                                    // mail an undo puts back first
    };
    const Case cases[] = {
        {"no commit, the original in place", killedAt("linkat", 1), {}, 0, "which a run undoes first", false},
        // The first letter renamed to its new number, the second not yet.
        {"no commit, the original under its name and the temporary one", killedAt("renameat2", 2), {}, 0,
         "which a run undoes first", true},
        {"committed, the packed file in place", killedAt("unlink", 1), {}, 0, "which a run finishes first", false},
        {"committed, the game has written the player file since", killedAt("unlink", 1),
         [](const std::string& dir) { putFile(dir + "/PLAYER.DAT", liveRecord(7)); }, 0,
         "the player file has changed since", false},
        {"no commit, the original nowhere", killedAt("renameat2", 2),
         [](const std::string& dir) {
             ASSERT_EQ(::unlink((dir + "/RCTP0.$$$").c_str()), 0);
             ASSERT_EQ(::unlink((dir + "/PLAYER.DAT").c_str()), 0);
             putFile(dir + "/PLAYER.DAT", liveRecord(7));
         },
         30,
         "can be neither finished nor undone", false},
        // Committed, the marriage not saved: while it stays read-only a run saves nothing else.
        {"committed, a read-only marriage file", {},
         [](const std::string& dir) {
             ASSERT_EQ(::chmod((dir + "/MARRAGE.DAT").c_str(), 0444), 0);
             EXPECT_EQ(e2e::runDvpack(dir).exitCode, 1);
         },
         1, "which a run finishes first", false},
    };
    for (const Case& c : cases) {
        const TempDir game;
        for (const auto& [name, bytes] : kBefore) putFile(game.path() + "/" + name, bytes);
        if (!c.cutOff.empty()) {
            EXPECT_EQ(e2e::runDvpack(game.path(), {}, {}, c.cutOff).exitCode, 128 + SIGKILL) << c.what;
        }
        if (c.then) c.then(game.path());
        ASSERT_TRUE(present(game.path() + "/DVPACK.JNL")) << c.what;
        const e2e::Outcome check = e2e::expectCheckForetellsRun(game.path(), {}, c.what);
        EXPECT_EQ(check.exitCode, c.exitCode) << c.what << "\n" << check.out;
        const e2e::CheckSaid said = e2e::readCheck(check.out);
        ASSERT_TRUE(said.journal) << c.what << "\n" << check.out;
        EXPECT_TRUE(contains(*said.journal, c.told)) << c.what << "\n" << check.out;
        EXPECT_EQ(said.uncertain, c.uncertain) << c.what << "\n" << check.out;
    }
}

}  // namespace
