// Names the data directory's owner chose, here in a journal left for the
// next run, reach the operator with their bytes shown: no line of theirs on
// standard error, no escape sequence to the terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "packer/game_dir.h"
#include "packer/journal/journal_line.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;

// In an absolute folder: the only part of a temporary path a run takes from TMP as it is.
const std::string kForged = "/RCTP0.$$$\x1b[2J\ndvpack: PLAYER.DAT: forged\x7f\xc3\xa9/RCTP0.$$$";
const std::string kShown = "/RCTP0.$$$\\x1b[2J\\x0advpack: PLAYER.DAT: forged\\x7f\\xc3\\xa9/RCTP0.$$$";

// Only printable ASCII, and a newline at each line's end.
bool plain(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\n' || (byte >= 0x20 && byte < 0x7F);
    });
}

// A journal whose temporary file's folder is named with a newline and a screen-clearing
// sequence, over a player file that is not the one it began with.
void forgedJournal() {
    putFile("PLAYER.DAT", records("LDL"));
    putFile("DVPACK.JNL", journalLine({"begin", "v2", "236", "0", "1", "2", "3", "4", kForged}));
}

TEST(ForgedNames, ShownInEveryDiagnosticOfTheRun) {
    const TempDir game;
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    forgedJournal();
    const e2e::Outcome outcome = e2e::runDvpack(game.path());
    EXPECT_EQ(outcome.exitCode, 30);
    EXPECT_TRUE(plain(outcome.err)) << outcome.err;
    EXPECT_EQ(outcome.err.find("\ndvpack: PLAYER.DAT: forged"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("nor " + kShown + " ("), std::string::npos) << outcome.err;
    ASSERT_EQ(::chdir("/"), 0);
}

TEST(ForgedNames, ShownInTheCheck) {
    const TempDir game;
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    forgedJournal();
    const e2e::Outcome outcome = e2e::runDvpack(game.path(), {}, {"--check"});
    EXPECT_EQ(outcome.exitCode, 30);
    EXPECT_TRUE(plain(outcome.out)) << outcome.out;
    EXPECT_TRUE(plain(outcome.err)) << outcome.err;
    EXPECT_NE(outcome.out.find("  DVPACK.JNL: the original player data is neither PLAYER.DAT nor " + kShown + " ("),
              std::string::npos)
        << outcome.out;
    ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
