// What a journal's run left on disk, told by the files: the original known
// by its identity or its content wherever a run could have put it, and only
// the journaled file itself, with its identity, in the data directory, its
// PLTMP or the journaled TMP folder, ever taken for the run's own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Five records, live at positions 0, 2 and 4; packing keeps just those, so the two contents differ
// in size as well as checksum.
const std::string kOriginal = records("LDLDL");
const std::string kPacked = liveRecord(0) + liveRecord(2) + liveRecord(4);

FileCheck checkOf(const std::string& bytes) { return {bytes.size(), crc32(bytes)}; }

// A journal begun in this directory, its original now at `at` with that identity.
JournalContents journalFor(const std::string& tempName, const std::string& at) {
    struct stat st {};
    EXPECT_EQ(::stat(at.c_str(), &st), 0) << at;
    JournalContents contents;
    contents.tempName = tempName;
    // The size is the original's, whatever the given file holds, while device and inode are that
    // file's own. tempFolder is left unset; a case that needs it fills it in.
    contents.original = {kOriginal.size(), st.st_dev, st.st_ino};
    contents.originalChecksum = crc32(kOriginal);
    contents.directory = *dos::identifyDirectory("");
    return contents;
}

// Inside the tests this name hides the struct DiskState that lookAtDisk returns, which is why they
// write ::DiskState.
class DiskState : public CaseByCase {};

// Each case builds a directory and a journal, then checks what lookAtDisk makes of them: whether
// the player file is the original or the packed one, where the original lies, and whether it
// counts as the run's own. Several cases differ from a neighbour in one fact, such as the
// journaled folder, so that fact alone decides the result.
TEST_F(DiskState, TheOriginalByIdentityOrContentAndWhetherItIsOurs) {
    const TempDir outside;
    struct Case {
        const char* what;
        std::function<JournalContents()> setUp;
        bool playerIsOriginal;
        bool playerIsPacked;
        // Empty when no original is found apart from the player file, even if the player file is
        // itself the original.
        std::optional<std::string> original;  // where
        // Checked only when an original is expected; false means the file may be read but not
        // changed.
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
        {"a copy of it in PLTMP, another inode, is only read",
         [] {
             putFile("RCTP0.$$$", kOriginal);
             JournalContents contents = journalFor("RCTP0.$$$", "RCTP0.$$$");
             ::unlink("RCTP0.$$$");
             // Neither the journaled name nor its inode: the content alone makes RCTP3.$$$ the
             // original, and that isn't enough to make it ours.
             makeDir("PLTMP");
             putFile("PLTMP/RCTP3.$$$", kOriginal);
             return contents;
         },
         false, false, "PLTMP/RCTP3.$$$", false},
        // As in a copy of the directory: the owner could change this name
        // anyway, so the content is enough inside the directory.
        {"the journaled name with the content but another inode",
         [] {
             putFile("RCTP0.$$$", kOriginal);
             JournalContents contents = journalFor("RCTP0.$$$", "RCTP0.$$$");
             // Kept under another name, so the new file can't get its inode.
             EXPECT_EQ(::rename("RCTP0.$$$", "KEPT"), 0);
             putFile("RCTP0.$$$", kOriginal);
             return contents;
         },
         false, false, "RCTP0.$$$", true},
        {"the journaled file in PLTMP",
         [] {
             makeDir("PLTMP");
             putFile("PLTMP/RCTP2.$$$", kOriginal);
             return journalFor("PLTMP/RCTP2.$$$", "PLTMP/RCTP2.$$$");
         },
         false, false, "PLTMP/RCTP2.$$$", true},
        {"the player file back, another inode",
         [] {
             putFile("RCTP0.$$$", kOriginal);
             JournalContents contents = journalFor("RCTP0.$$$", "RCTP0.$$$");
             ::unlink("RCTP0.$$$");
             // The content is enough for the player file, and no second original is reported.
             putFile("PLAYER.DAT", kOriginal);
             return contents;
         },
         true, false, std::nullopt, false},
        {"another run's file under the name",
         [] {
             putFile("RCTP0.$$$", kOriginal);
             JournalContents contents = journalFor("RCTP0.$$$", "RCTP0.$$$");
             ::unlink("RCTP0.$$$");
             // It may be given the inode just freed, but three records match neither the journaled
             // size nor the checksum.
             putFile("RCTP0.$$$", kPacked);
             return contents;
         },
         false, false, std::nullopt, false},
        {"outside, in the directory the run worked in, its folder journaled",
         [away, &outside] {
             putFile(away, kOriginal);
             JournalContents contents = journalFor(away, away);
             // Outside the data directory, the journaled identity of the folder is what makes the
             // file ours; the next case leaves it out and gets false.
             contents.tempFolder = *dos::identifyDirectory(outside.path());
             return contents;
         },
         false, false, away, true},
        {"outside, the folder not journaled, is only read",
         [away] {
             putFile(away, kOriginal);
             return journalFor(away, away);
         },
         false, false, away, false},
        {"outside, another folder journaled, is only read",
         [away] {
             putFile(away, kOriginal);
             JournalContents contents = journalFor(away, away);
             contents.tempFolder = *dos::identifyDirectory("");
             return contents;
         },
         false, false, away, false},
        {"outside, a foreign file's identity and not the content, is nothing",
         [away] {
             putFile(away, kPacked);
             JournalContents contents = journalFor(away, away);
             // Size, device and inode now all match, leaving only the checksum to tell that this
             // isn't the original.
             contents.original.size = kPacked.size();
             return contents;
         },
         false, false, std::nullopt, false},
        {"outside, seen from a copy",
         [away] {
             putFile(away, kOriginal);
             JournalContents contents = journalFor(away, away);
             // One more than the real inode makes the journal name another directory, as it would
             // after the directory was copied.
             contents.directory = dos::DirectoryId{contents.directory->device, contents.directory->inode + 1};
             return contents;
         },
         false, false, away, false},
        {"inside, seen from a copy",
         [] {
             putFile("RCTP0.$$$", kOriginal);
             JournalContents contents = journalFor("RCTP0.$$$", "RCTP0.$$$");
             // Unlike outside, a journal from another directory doesn't stop the file here from
             // being ours.
             contents.directory = dos::DirectoryId{contents.directory->device, contents.directory->inode + 1};
             return contents;
         },
         false, false, "RCTP0.$$$", true},
        {"outside, its folder journaled, seen from a copy",
         [away, &outside] {
             putFile(away, kOriginal);
             JournalContents contents = journalFor(away, away);
             contents.tempFolder = *dos::identifyDirectory(outside.path());
             // All else is as in the case that gives true; the directory alone turns the result to
             // false.
             contents.directory = dos::DirectoryId{contents.directory->device, contents.directory->inode + 1};
             return contents;
         },
         false, false, away, false},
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

// A link on the way to the journaled folder makes the journal one no run
// wrote: the file through it is never looked at, and the recovery refuses.
TEST_F(DiskState, ALinkOnTheWayToTheTemporaryPathIsRefused) {
    const TempDir outside;
    const std::string real = outside.path() + "/real";
    const std::string linked = outside.path() + "/linked";
    struct Case {
        const char* what;
        std::function<std::string()> setUp;  // the journaled path
        TempAccess access;
    };
    // A link gives Linked whether it is PLTMP, the folder itself or one above it. The real
    // absolute folder gives just Read, as the journal names no tempFolder, while a missing PLTMP
    // still gives Change because the path lies in the data directory.
    const Case cases[] = {
        {"PLTMP a link", [&] { EXPECT_EQ(::symlink(real.c_str(), "PLTMP"), 0); return std::string("PLTMP/RCTP0.$$$"); },
         TempAccess::Linked},
        {"the absolute folder a link", [&] { return linked + "/RCTP0.$$$"; }, TempAccess::Linked},
        {"a link above the absolute folder", [&] { return linked + "/sub/RCTP0.$$$"; }, TempAccess::Linked},
        {"the real folder", [&] { return real + "/RCTP0.$$$"; }, TempAccess::Read},
        {"PLTMP missing", [] { return std::string("PLTMP/RCTP0.$$$"); }, TempAccess::Change},
        {"PLTMP a file", [] { putFile("PLTMP", ""); return std::string("PLTMP/RCTP0.$$$"); }, TempAccess::Unusable},
    };
    makeDir(real);
    makeDir(real + "/sub");
    // Both places hold the original's content, so a case behind the linked folder finds nothing
    // because of the link, not for want of a file.
    putFile(real + "/RCTP0.$$$", kOriginal);
    putFile(real + "/sub/RCTP0.$$$", kOriginal);
    ASSERT_EQ(::symlink(real.c_str(), linked.c_str()), 0);
    for (const Case& c : cases) {
        freshDirectory({});
        putFile("PLAYER.DAT", kPacked);
        const std::string path = c.setUp();
        // The identity is that of the real file, so following a link to it would find a match.
        JournalContents contents = journalFor(path, real + "/RCTP0.$$$");
        const ::DiskState disk = lookAtDisk(contents, "PLAYER.DAT");
        EXPECT_EQ(disk.tempAccess, c.access) << c.what;
        const bool looked = c.access == TempAccess::Read || c.access == TempAccess::Change;
        // Comes down to Read: Change allows a look too, but there PLTMP is missing and holds no
        // original.
        EXPECT_EQ(disk.original.has_value(), looked && c.access == TempAccess::Read) << c.what;
        if (disk.original) {
            EXPECT_FALSE(disk.original->ours) << c.what;
        }
    }
}

}  // namespace
