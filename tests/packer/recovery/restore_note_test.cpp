// The note's commands, run by a shell, name every file as it is spelt,
// whatever characters the name holds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game_dir.h"
#include "packer/recovery/restore_note.h"
#include "packer_test.h"

namespace {

using namespace gamedir;
using packertest::PackerTest;

// Builds a restore note for one journalled run, writes it into that run's folder and executes it
// with sh, so a real shell judges the quoting. A correct note overwrites the packed file with the
// original and removes the whole backup tree.
class RestoreNote : public PackerTest {};

TEST_F(RestoreNote, QuotesEveryNameForTheShell) {
    const std::string folder = "DVPACK.OLD/20261222-190412";
    // Between them the names hold a single quote, dollar, backticks, double quotes, blanks, a
    // backslash, separators, a pipe and a star.
    for (const std::string odd : {"it's here", "$HOME `id` \"x\"", "a\\b;c&d|e*"}) {
        std::filesystem::remove_all("DVPACK.OLD");
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(odd);
        putFile(odd + "/RCTP0.$$$", "original");
        putFile("PLAYER.DAT", "packed");
        JournalContents contents;
        contents.backupFolder = folder;
        // Both lookups come back negative, whatever is really there.
        const DiskView nothing{[](const std::string&) { return false; },
                               [](const std::string&) { return std::optional<FileCheck>{}; }};
        putFile(folder + "/RESTORE.TXT", restoreNote(contents, {"PLAYER.DAT", odd + "/RCTP0.$$$", ""}, nothing));
        ASSERT_EQ(std::system(("sh " + folder + "/RESTORE.TXT").c_str()), 0) << odd;
        EXPECT_EQ(fileBytes("PLAYER.DAT"), "original") << odd;
        EXPECT_FALSE(present("DVPACK.OLD")) << odd;
        std::filesystem::remove_all(odd);
    }
}

}  // namespace
