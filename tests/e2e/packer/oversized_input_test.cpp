// Inputs the data directory's owner can make as large as the disk allows,
// sparse here so they cost none of it: the run and the check refuse them
// at once instead of reading them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <regex>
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

// The check foresees a letter over 16 MiB set aside as the run then sets it aside.
TEST(OversizedInput, ALetterOver16MiBIsForeseenAndSetAside) {
    const TempDir game;
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    putFile("PLAYER.DAT", records("LDL"));
    putFile("MAIL2.DAT", "two\r\n");
    ASSERT_EQ(::truncate("MAIL2.DAT", (std::int64_t{16} << 20) + 1), 0);
    const std::string why = "16777217 bytes is more than any letter (16 MiB), so it is set aside unread";
    const e2e::Outcome check = e2e::runDvpack(game.path(), {}, {"--check"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("\nmail: MAIL2.DAT set aside in DVPACK.OLD: " + why + "\n"), std::string::npos)
        << check.out;
    const e2e::Outcome run = e2e::runDvpack(game.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(std::regex_replace(run.err, std::regex("\\d{8}-\\d{6}"), "<run>"),
              e2e::namingDirectory(game.path(), "dvpack: MAIL2.DAT was set aside as DVPACK.OLD/<run>/MAIL2.DAT: " + why +
                                                    "\ndvpack: PLAYER.DAT: 3 records, 2 kept, 1 dropped; 0 mail files "
                                                    "moved, 0 deleted, 1 set aside\n"));
    EXPECT_FALSE(present("MAIL2.DAT"));
    ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
