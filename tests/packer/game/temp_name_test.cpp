// Choosing the temporary player file's name: TMP, then PLTMP, then the
// current directory, the first free number in each.

#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "game_dir.h"
#include "packer/game/temp_name.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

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
        {"TMP with a trailing backslash", [](const std::string&) {}, "@\\", "@\\RCTP0.$$$"},
        {"TMP missing", [](const std::string&) { makeDir("PLTMP"); }, "@/missing", "PLTMP/RCTP0.$$$"},
        {"TMP on a drive", [](const std::string&) {}, "C:\\TEMP", "RCTP0.$$$"},
        {"TMP a bare drive", [](const std::string&) {}, "C:", "RCTP0.$$$"},
        {"TMP empty", [](const std::string&) {}, "", "RCTP0.$$$"},
        // A recovery believes a journaled path only in a plain absolute folder.
        {"TMP relative", [](const std::string&) { makeDir("sub"); }, "sub", "RCTP0.$$$"},
        {"TMP through a dot", [](const std::string&) {}, "@/.", "RCTP0.$$$"},
        {"TMP through two dots", [](const std::string&) {}, "@/../", "RCTP0.$$$"},
        {"TMP with a doubled slash", [](const std::string&) { makeDir("PLTMP"); }, "@//", "PLTMP/RCTP0.$$$"},
        {"TMP the data directory's PLTMP", [](const std::string&) { makeDir("PLTMP"); }, "PLTMP", "PLTMP/RCTP0.$$$"},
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
    }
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
    dos::faults().failNth(dos::Kind::Query, 1, dos::Repeat::FromThen);
    EXPECT_EQ(makeTempName("PLTMP", "RCTP"), std::nullopt);
    EXPECT_EQ(dos::faults().calls(dos::Kind::Query), 2u);
}

}  // namespace
