// Choosing the temporary player file's name: TMP alone when it is set, else
// PLTMP, then the current directory, the first free number in each, each
// folder listed once.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game_dir.h"
#include "packer/base/diagnostics.h"
#include "packer/game/temp_name.h"
#include "packer_test.h"
#include "platform/dos/dos.h"
#include "platform/dos/index.h"

namespace {

using namespace gamedir;
using packertest::PackerTest;

class TempName : public PackerTest {};

TEST_F(TempName, FirstFreeNameOfTheFirstUsableDirectory) {
    struct Case {
        const char* what;
        std::function<void(const std::string& other)> setUp;
        std::optional<std::string> tmp;  // "@" stands for another directory
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"nothing there", [](const std::string&) {}, std::nullopt, "RCTP0.$$$"},
        {"a name taken", [](const std::string&) { putFile("RCTP0.$$$", ""); }, std::nullopt, "RCTP1.$$$"},
        {"a name taken in another case", [](const std::string&) { putFile("rctp0.$$$", ""); }, std::nullopt,
         "RCTP1.$$$"},
        {"a name in two spellings",
         [](const std::string&) {
             putFile("rctp0.$$$", "");
             putFile("RCTP0.$$$", "");
         },
         std::nullopt, "RCTP1.$$$"},
        {"a directory of that name", [](const std::string&) { makeDir("RCTP0.$$$"); }, std::nullopt, "RCTP1.$$$"},
        {"PLTMP there", [](const std::string&) { makeDir("PLTMP"); }, std::nullopt, "PLTMP/RCTP0.$$$"},
        {"pltmp in lower case", [](const std::string&) { makeDir("pltmp"); }, std::nullopt, "PLTMP/RCTP0.$$$"},
        {"PLTMP a file", [](const std::string&) { putFile("PLTMP", ""); }, std::nullopt, "RCTP0.$$$"},
        {"TMP first", [](const std::string&) { makeDir("PLTMP"); }, "@", "@/RCTP0.$$$"},
        {"TMP with a trailing slash", [](const std::string&) {}, "@/", "@/RCTP0.$$$"},
        {"TMP with a trailing backslash", [](const std::string&) {}, "@\\", "@/RCTP0.$$$"},
        {"TMP missing", [](const std::string&) { makeDir("PLTMP"); }, "@/missing", std::nullopt},
        {"TMP on a drive", [](const std::string&) {}, "C:\\TEMP", std::nullopt},
        {"TMP a bare drive", [](const std::string&) {}, "C:", std::nullopt},
        {"TMP empty", [](const std::string&) {}, "", "RCTP0.$$$"},
        // A recovery believes a journaled path only in a plain absolute folder: any other TMP stops the run.
        {"TMP relative", [](const std::string&) { makeDir("sub"); }, "sub", std::nullopt},
        {"TMP through a dot", [](const std::string&) {}, "@/.", std::nullopt},
        {"TMP through two dots", [](const std::string&) {}, "@/../", std::nullopt},
        {"TMP with a doubled slash", [](const std::string&) { makeDir("PLTMP"); }, "@//", std::nullopt},
        {"TMP the data directory's PLTMP", [](const std::string&) { makeDir("PLTMP"); }, "PLTMP", "PLTMP/RCTP0.$$$"},
        // A recovery opens TMP a component at a time, never through a link: so does the run.
        {"TMP through a link on the way",
         [](const std::string& other) {
             makeDir(other + "/real");
             makeDir(other + "/real/sub");
             ASSERT_EQ(::symlink((other + "/real").c_str(), (other + "/via").c_str()), 0);
         },
         "@/via/sub", std::nullopt},
        {"a name taken in TMP", [](const std::string& other) { putFile(other + "/RCTP0.$$$", ""); }, "@",
         "@/RCTP1.$$$"},
        {"PLTMP a link to a folder",
         [](const std::string& other) { ASSERT_EQ(::symlink(other.c_str(), "PLTMP"), 0); }, std::nullopt,
         "RCTP0.$$$"},
    };
    for (const Case& c : cases) {
        const TempDir game;
        const TempDir other;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        c.setUp(other.path());
        auto expand = [&](std::string text) {
            if (!text.empty() && text[0] == '@') text.replace(0, 1, other.path());
            return text;
        };
        const EnvSetting tmpSetting("TMP", c.tmp ? std::optional(expand(*c.tmp)) : std::nullopt);
        const std::optional<std::string> name = makeTempName("PLTMP", "RCTP");
        EXPECT_EQ(name, c.expected ? std::optional(expand(*c.expected)) : std::nullopt) << c.what;
        (void)takeDiagnostics();
    }
}

// A PLTMP that is a link could lead anywhere: it is named once and passed
// over. A TMP that is no folder the run may write in stops the run (-020),
// told why, and nothing else is tried.
TEST_F(TempName, WhatCantBeUsedIsToldOf) {
    struct Case {
        const char* what;
        std::function<void(const std::string& other)> setUp;
        std::optional<std::string> tmp;  // "@" stands for another directory
        Failure failure;
        std::string said;  // "" when nothing is said
    };
    const Case cases[] = {
        {"PLTMP a link", [](const std::string& other) { ASSERT_EQ(::symlink(other.c_str(), "PLTMP"), 0); },
         std::nullopt, Failure::NoTempName, "PLTMP is a symbolic link and is not used"},
        {"TMP missing", [](const std::string&) { makeDir("PLTMP"); }, "@/missing", Failure::CannotRename,
         "TMP=@/missing is not a folder dvpack can write in"},
        {"TMP a file", [](const std::string& other) { putFile(other + "/file", ""); }, "@/file",
         Failure::CannotRename, "TMP=@/file is not a folder dvpack can write in"},
        {"TMP a link to a folder",
         [](const std::string& other) { ASSERT_EQ(::symlink(other.c_str(), (other + "/link").c_str()), 0); }, "@/link",
         Failure::CannotRename, "TMP=@/link is not a folder dvpack can write in"},
    };
    for (const Case& c : cases) {
        const TempDir game;
        const TempDir other;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        c.setUp(other.path());
        auto expand = [&](std::string text) {
            if (const std::size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, other.path());
            return text;
        };
        const EnvSetting tmpSetting("TMP", c.tmp ? std::optional(expand(*c.tmp)) : std::nullopt);
        const FoundTempPlace found = findTempPlace("PLTMP", "RCTP");
        const std::vector<std::string> said = takeDiagnostics();
        if (c.failure == Failure::CannotRename) {
            EXPECT_FALSE(found.place) << c.what;
            EXPECT_EQ(found.failure, Failure::CannotRename) << c.what;
        } else {
            ASSERT_TRUE(found.place) << c.what;
            EXPECT_EQ(found.place->path(), "RCTP0.$$$") << c.what;
        }
        ASSERT_EQ(said.size(), 1u) << c.what;
        EXPECT_EQ(said[0].rfind(expand(c.said), 0), 0u) << c.what << ": " << said[0];
    }
}

TEST_F(TempName, AnUnwritableTmpStopsTheRun) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
    const TempDir other;
    ASSERT_EQ(::chmod(other.path().c_str(), 0555), 0);
    const EnvSetting tmpSetting("TMP", other.path());
    const FoundTempPlace found = findTempPlace("PLTMP", "RCTP");
    EXPECT_FALSE(found.place);
    EXPECT_EQ(found.failure, Failure::CannotRename);
    EXPECT_EQ(takeDiagnostics(), std::vector<std::string>{"TMP=" + other.path() + " is not a folder dvpack can write in (query " +
                                                          other.path() + ": Permission denied)"});
    ASSERT_EQ(::chmod(other.path().c_str(), 0755), 0);
}

// However many names a folder holds, the search reads it once and looks up
// none of them on its own: a folder of many names that another program keeps
// changing costs one listing, not one for each name tried.
TEST_F(TempName, EachFolderIsListedOnceAndNoNameLookedUp) {
    constexpr int kTaken = 3000;
    const TempDir other;
    for (const std::string& directory : {std::string("PLTMP"), other.path(), std::string(".")}) {
        if (directory == "PLTMP") makeDir("PLTMP");
        for (int n = 0; n < kTaken; ++n) putFile(directory + "/RCTP" + std::to_string(n) + ".$$$", "");
    }
    struct Case {
        const char* what;
        std::optional<std::string> tmp;
        bool pltmp;
        std::string expected;
    };
    const std::string next = "RCTP" + std::to_string(kTaken) + ".$$$";
    const Case cases[] = {
        {"in TMP", other.path(), true, other.path() + "/" + next},
        {"in PLTMP", std::nullopt, true, "PLTMP/" + next},
        {"in the data directory", std::nullopt, false, next},
    };
    for (const Case& c : cases) {
        if (!c.pltmp) {
            ASSERT_EQ(::rename("PLTMP", "ELSEWHERE"), 0);
        }
        const EnvSetting tmpSetting("TMP", c.tmp);
        dos::faults().reset();
        const std::uint64_t scans = dos::detail::directoryIndex().scans();
        EXPECT_EQ(makeTempName("PLTMP", "RCTP"), c.expected) << c.what;
        EXPECT_EQ(dos::faults().calls(dos::Kind::List), 1u) << c.what;
        // PLTMP looked at, and its folder told.
        EXPECT_LE(dos::faults().calls(dos::Kind::Query), 2u) << c.what;
        // At most the data directory's own index, read for PLTMP's look.
        EXPECT_LE(dos::detail::directoryIndex().scans(), scans + 1) << c.what;
    }
}

// A name taken after the listing is never replaced: the next free one is
// tried, a few times at most.
TEST_F(TempName, ANameTakenAfterTheListingIsPassedOver) {
    makeDir("PLTMP");
    putFile("PLAYER.DAT", "players");
    putFile("PLTMP/RCTP1.$$$", "");
    FoundTempPlace found = findTempPlace("PLTMP", "RCTP");
    ASSERT_TRUE(found.place);
    TempPlace& place = *found.place;
    EXPECT_EQ(place.path(), "PLTMP/RCTP0.$$$");
    putFile("PLTMP/RCTP0.$$$", "another's");
    for (const bool link : {true, false}) {
        const dos::Status named = link ? linkToTemp(place, "PLAYER.DAT") : moveToTemp(place, "PLAYER.DAT");
        ASSERT_FALSE(named.ok()) << link;
        EXPECT_EQ(named.error().err, EEXIST) << link;
    }
    EXPECT_EQ(fileBytes("PLTMP/RCTP0.$$$"), "another's");
    ASSERT_TRUE(takeNextName(place));
    EXPECT_EQ(place.path(), "PLTMP/RCTP2.$$$");
    ASSERT_TRUE(linkToTemp(place, "PLAYER.DAT").ok());
    EXPECT_EQ(fileBytes("PLTMP/RCTP2.$$$"), "players");
    int more = 0;
    while (takeNextName(place)) ++more;
    EXPECT_EQ(more, 7);
}

// Hard links take every name quickly; a file takes fewer links than that.
void takeEveryName(const std::string& directory) {
    std::string original;
    for (int n = 0; n <= 65534; ++n) {
        const std::string name = directory + "/RCTP" + std::to_string(n) + ".$$$";
        if (n % 30000 == 0) {
            original = name;
            putFile(name, "");
        } else {
            ASSERT_EQ(::link(original.c_str(), name.c_str()), 0) << name;
        }
    }
}

// On a file system in memory, as 65535 names take a while on a disk.
TEST_F(TempName, ADirectoryWithEveryNameTakenIsPassedOver) {
    const TempDir game("/dev/shm");
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    makeDir("PLTMP");
    takeEveryName("PLTMP");
    EXPECT_EQ(makeTempName("PLTMP", "RCTP"), "RCTP0.$$$");
}

TEST_F(TempName, NoNameWhenNoDirectoryCanBeLookedInto) {
    makeDir("PLTMP");
    dos::faults().failNth(dos::Kind::List, 1, dos::Repeat::FromThen);
    EXPECT_EQ(makeTempName("PLTMP", "RCTP"), std::nullopt);
    EXPECT_EQ(dos::faults().calls(dos::Kind::List), 2u);
    (void)takeDiagnostics();
}

}  // namespace
