// Temporary player files left behind by an interrupted run: found in each
// directory the run could have put one, never touched, and warned of.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "captured_stderr.h"
#include "game_dir.h"
#include "packer/game/leftovers.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using packertest::CapturedStderr;
using packertest::PackerTest;
using Paths = std::vector<std::string>;

// Checks which file names count as an interrupted run's temporary player files, which directories
// are searched for them and in what order, and what the operator is told. The search goes through
// TMP, then PLTMP, then the data directory, and lists the finds of each directory by number. Most
// cases are rows of one table: each builds a new game directory, sets TMP, and compares the list
// returned with the paths expected. A snapshot taken around the search shows that it changed
// nothing.
class Leftovers : public PackerTest {};

TEST_F(Leftovers, OnlyNamesTheRunCouldHaveGiven) {
    struct Case {
        const char* name;
        long number;
    };
    // A number counts only as plain decimal from 0 to 65534, without sign, space or leading zero,
    // and the letters in either case; everything else gives -1. So rctp12.$$$ gives 12, while
    // RCTP01.$$$ and RCTP65535.$$$ give -1.
    const Case cases[] = {
        {"RCTP0.$$$", 0},      {"rctp12.$$$", 12},    {"RcTp7.$$$", 7},      {"RCTP65534.$$$", 65534},
        {"RCTP65535.$$$", -1}, {"RCTP99999.$$$", -1}, {"RCTP100000.$$$", -1}, {"RCTP01.$$$", -1},
        {"RCTP.$$$", -1},      {"RCTPx.$$$", -1},     {"RCTP-1.$$$", -1},    {"RCTP+1.$$$", -1},
        {"RCTP1.$$", -1},      {"RCTP1.$$$.bak", -1}, {"XRCTP1.$$$", -1},    {"RCT1.$$$", -1},
        {"RCTP1 .$$$", -1},    {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(tempNumber(c.name, "RCTP"), c.number) << c.name;
}

TEST_F(Leftovers, FoundInEachPlaceEachDirectoryOnce) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::optional<std::string> tmp;  // "@" stands for another directory
        Paths found;
    };
    // Made outside the loop because a case's setUp holds it by reference. Its matching file would
    // show up in the result if the search followed the link.
    const TempDir linked;
    putFile(linked.path() + "/RCTP1.$$$", "x");
    const Case cases[] = {
        {"none", [] { putFile("PLAYER.DAT", ""); }, std::nullopt, {}},
        {"the data directory", [] { putFile("RCTP0.$$$", "x"); }, std::nullopt, {"RCTP0.$$$"}},
        {"PLTMP",
         [] {
             // The directory is reported as the caller spelled it, the file as it is spelled on
             // disk: PLTMP/rctp3.$$$.
             makeDir("pltmp");
             putFile("pltmp/rctp3.$$$", "x");
         },
         std::nullopt, {"PLTMP/rctp3.$$$"}},
        {"TMP", [] {}, "@", {"@/RCTP1.$$$"}},
        {"TMP with a trailing slash", [] {}, "@/", {"@/RCTP1.$$$"}},
        {"all three, in their order and by number",
         [] {
             // Sorted as text, RCTP10 would come before RCTP2; the expected order is by number.
             putFile("RCTP10.$$$", "x");
             putFile("RCTP2.$$$", "x");
             makeDir("PLTMP");
             putFile("PLTMP/RCTP0.$$$", "x");
         },
         "@", {"@/RCTP1.$$$", "PLTMP/RCTP0.$$$", "RCTP2.$$$", "RCTP10.$$$"}},
        // A relative TMP is none a run uses: the data directory's own turn finds the file.
        {"TMP naming the data directory", [] { putFile("RCTP0.$$$", "x"); }, ".", {"RCTP0.$$$"}},
        {"TMP naming PLTMP",
         [] {
             makeDir("PLTMP");
             putFile("PLTMP/RCTP0.$$$", "x");
         },
         "PLTMP", {"PLTMP/RCTP0.$$$"}},
        {"TMP missing", [] { putFile("RCTP0.$$$", "x"); }, "@/missing", {"RCTP0.$$$"}},
        // Reached through a link, a folder is none of the run's: nothing there is told of.
        {"PLTMP a link to another directory", [&linked] { makeSymlink(linked.path(), "PLTMP"); }, std::nullopt,
         {}},
        {"TMP a file", [] { putFile("RCTP0.$$$", "x"); }, "RCTP0.$$$", {"RCTP0.$$$"}},
        {"no directory, link or other name",
         [] {
             // Each name fails in its own way: a directory, a link, a leading zero, and a name of
             // another form.
             makeDir("RCTP0.$$$");
             makeSymlink("PLAYER.DAT", "RCTP1.$$$");
             putFile("RCTP01.$$$", "x");
             putFile("MAIL1.DAT", "x");
         },
         std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const TempDir game;
        const TempDir other;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        c.setUp();
        // Present in every pass, so the cases that don't point TMP here also show that nothing is
        // reported from a directory nobody named.
        putFile(other.path() + "/RCTP1.$$$", "x");
        // Only a leading @ is replaced. With TMP as "@/" the path expected still has a single
        // slash, so the search must not add a second one.
        auto expand = [&](std::string text) {
            if (!text.empty() && text[0] == '@') text.replace(0, 1, other.path());
            return text;
        };
        const EnvSetting tmpSetting("TMP", c.tmp ? std::optional(expand(*c.tmp)) : std::nullopt);
        Paths expected;
        for (const std::string& path : c.found) expected.push_back(expand(path));
        const Snapshot before = snapshot();
        EXPECT_EQ(findLeftovers("PLTMP", "RCTP"), expected) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
    }
}

TEST_F(Leftovers, ADirectoryThatCantBeListedIsPassedOver) {
    putFile("RCTP0.$$$", "x");
    makeDir("PLTMP");
    putFile("PLTMP/RCTP0.$$$", "x");
    // The first listing here is PLTMP's. Its file goes unreported, but the search goes on to the
    // data directory instead of giving up.
    dos::faults().failNth(dos::Kind::List, 1);
    EXPECT_EQ(findLeftovers("PLTMP", "RCTP"), (Paths{"RCTP0.$$$"}));
}

TEST_F(Leftovers, EachIsWarnedOfAtOnceWithItsName) {
    putFile("RCTP0.$$$", "players");
    makeDir("PLTMP");
    putFile("PLTMP/RCTP4.$$$", "players");
    // Must exist before the call, or the warnings would not be caught.
    const CapturedStderr captured;
    // The directory order decides, not the number: PLTMP's 4 is named before the data directory's
    // 0.
    warnOfLeftovers();
    EXPECT_EQ(captured.text(),
              "dvpack: warning: PLTMP/RCTP4.$$$ may hold player data from an interrupted run; it is left as it is\n"
              "dvpack: warning: RCTP0.$$$ may hold player data from an interrupted run; it is left as it is\n");
}

}  // namespace
