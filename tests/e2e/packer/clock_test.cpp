// With nobody watching, dvpack runs on the virtual clock: a headless run of
// many records sleeps not once. Told to, it keeps the real clock's pacing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "packer/game_dir.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;

// The sleeps the traced run made, one line each.
int sleepsIn(const std::string& trace) {
    std::ifstream in(trace);
    int sleeps = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("nanosleep(") != std::string::npos) ++sleeps;
    }
    return sleeps;
}

TEST(DvpackClock, HeadlessRunsDoNotPaceUnlessTheRealClockIsAskedFor) {
    struct Case {
        const char* what;
        std::vector<std::string> env;
        bool paced;
    };
    const Case cases[] = {
        {"the dump, no clock named", {"DVPACK_CLOCK"}, false},
        {"headless, no clock named", {"DVPACK_CLOCK", "DVPACK_DISPLAY=headless"}, false},
        {"headless, the real clock", {"DVPACK_CLOCK=real", "DVPACK_DISPLAY=headless"}, true},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        // A long run where it paces: a few where it does, enough to tell.
        std::string pattern;
        for (int i = 0; i < (c.paced ? 3 : 200); ++i) pattern += i % 2 == 0 ? 'L' : 'D';
        putFile("PLAYER.DAT", records(pattern));
        const TempDir traces;
        const std::string trace = traces.path() + "/trace";
        const std::vector<std::string> strace = {STRACE_BINARY, "-f", "-qq", "-o", trace,
                                                 "-e", "trace=nanosleep,clock_nanosleep"};
        const e2e::Outcome outcome = e2e::runDvpack(game.path(), c.env, {"--quiet"}, strace);
        EXPECT_EQ(outcome.exitCode, 1) << c.what << "\n" << outcome.err;
        EXPECT_EQ(sleepsIn(trace) > 0, c.paced) << c.what;
        ASSERT_EQ(::chdir("/"), 0);
    }
}

}  // namespace
