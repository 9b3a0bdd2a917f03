// Inputs the data directory's owner can make as large as the disk allows,
// sparse here so they cost none of it: the run and the check refuse them
// at once instead of reading them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "packer/game_dir.h"
#include "packer/journal/journal_line.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;

TEST(OversizedInput, AJournalOf4GiBStopsTheRunAndTheCheckUnread) {
    const TempDir game;
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    putFile("PLAYER.DAT", records("LDL"));
    putFile("DVPACK.JNL", journalLine({"begin", "236", "1", "2", "RCTP0.$$$"}));
    ASSERT_EQ(::truncate("DVPACK.JNL", std::int64_t{4} << 30), 0);
    const e2e::Outcome run = e2e::runDvpack(game.path());
    EXPECT_EQ(run.exitCode, 30);
    EXPECT_EQ(run.err, "dvpack: read DVPACK.JNL: File too large\n");
    const e2e::Outcome check = e2e::runDvpack(game.path(), {}, {"--check"});
    EXPECT_EQ(check.exitCode, 30);
    EXPECT_NE(check.out.find("  read DVPACK.JNL: File too large\n"), std::string::npos) << check.out;
    EXPECT_EQ(fileBytes("PLAYER.DAT"), records("LDL"));
    ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
