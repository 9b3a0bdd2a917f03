// What a journal's run left on disk, told by the files: the original known
// by its identity or its content wherever a run could have put it, and only
// a file inside the data directory, or the journaled file itself in the
// directory the run worked in, ever taken for the run's own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "game_dir.h"
#include "packer/base/checksum.h"
#include "packer/recovery/disk_state.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using packertest::CaseByCase;

const std::string kOriginal = records("LDLDL");
const std::string kPacked = liveRecord(0) + liveRecord(2) + liveRecord(4);

FileCheck checkOf(const std::string& bytes) { return {bytes.size(), crc32(bytes)}; }

// A journal begun in this directory, its original now at `at` with that identity.
JournalContents journalFor(const std::string& tempName, const std::string& at) {
    struct stat st {};
    EXPECT_EQ(::stat(at.c_str(), &st), 0) << at;
    JournalContents contents;
    contents.tempName = tempName;
    contents.original = {kOriginal.size(), st.st_dev, st.st_ino};
    contents.originalChecksum = crc32(kOriginal);
    contents.directory = *dos::identifyDirectory("");
    return contents;
}

class DiskState : public CaseByCase {};

TEST_F(DiskState, TheOriginalByIdentityOrContentAndWhetherItIsOurs) {
    const TempDir outside;
    struct Case {
        const char* what;
        std::function<JournalContents()> setUp;
        bool playerIsOriginal;
        bool playerIsPacked;
        std::optional<std::string> original;  // where
        bool ours;
    };
    const std::string away = outside.path() + "/RCTP0.$$$";
    const Case cases[] = {
        {"the journaled file in place",
         [] {
             putFile("RCTP0.$$$", kOriginal);
             putFile("PLAYER.DAT", kPacked);
             return journalFor("RCTP0.$$$", "RCTP0.$$$");
         },
         false, true, "RCTP0.$$$", true},
        {"a copy of it in PLTMP, another inode",
         [] {
             putFile("RCTP0.$$$", kOriginal);
             JournalContents contents = journalFor("RCTP0.$$$", "RCTP0.$$$");
             ::unlink("RCTP0.$$$");
             makeDir("PLTMP");
             putFile("PLTMP/RCTP3.$$$", kOriginal);
             return contents;
         },
         false, false, "PLTMP/RCTP3.$$$", true},
        {"the player file back, another inode",
         [] {
             putFile("RCTP0.$$$", kOriginal);
             JournalContents contents = journalFor("RCTP0.$$$", "RCTP0.$$$");
             ::unlink("RCTP0.$$$");
             putFile("PLAYER.DAT", kOriginal);
             return contents;
         },
         true, false, std::nullopt, false},
        {"another run's file under the name",
         [] {
             putFile("RCTP0.$$$", kOriginal);
             JournalContents contents = journalFor("RCTP0.$$$", "RCTP0.$$$");
             ::unlink("RCTP0.$$$");
             putFile("RCTP0.$$$", kPacked);
             return contents;
         },
         false, false, std::nullopt, false},
        {"outside, in the directory the run worked in",
         [away] {
             putFile(away, kOriginal);
             return journalFor(away, away);
         },
         false, false, away, true},
        {"outside, seen from a copy",
         [away] {
             putFile(away, kOriginal);
             JournalContents contents = journalFor(away, away);
             contents.directory = dos::DirectoryId{contents.directory->device, contents.directory->inode + 1};
             return contents;
         },
         false, false, away, false},
        {"inside, seen from a copy",
         [] {
             putFile("RCTP0.$$$", kOriginal);
             JournalContents contents = journalFor("RCTP0.$$$", "RCTP0.$$$");
             contents.directory = dos::DirectoryId{contents.directory->device, contents.directory->inode + 1};
             return contents;
         },
         false, false, "RCTP0.$$$", true},
    };
    for (const Case& c : cases) {
        freshDirectory({});
        ::unlink(away.c_str());
        JournalContents contents = c.setUp();
        contents.committed = true;
        contents.packed = checkOf(kPacked);
        const ::DiskState disk = lookAtDisk(contents, "PLAYER.DAT");
        EXPECT_EQ(disk.playerIsOriginal, c.playerIsOriginal) << c.what;
        EXPECT_EQ(disk.playerIsPacked, c.playerIsPacked) << c.what;
        ASSERT_EQ(disk.original.has_value(), c.original.has_value()) << c.what;
        if (c.original) {
            EXPECT_EQ(disk.original->path, *c.original) << c.what;
            EXPECT_EQ(disk.original->ours, c.ours) << c.what;
        }
    }
}

}  // namespace
