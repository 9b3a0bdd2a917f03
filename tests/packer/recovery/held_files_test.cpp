// The journaled file steps taken back or finished: only inside the run's
// folders, never through a link, and decided by what is on disk.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "captured_stderr.h"
#include "game_dir.h"
#include "packer/base/checksum.h"
#include "packer/recovery/held_files.h"
#include "packer_test.h"

namespace {

using namespace gamedir;
using packertest::CaseByCase;
using packertest::takenDiagnostics;

class HeldFiles : public CaseByCase {};

const std::string kRun = "DVPACK.OLD/20261222-190412";

TEST_F(HeldFiles, AnUndoPutsBackOnlyWhatLiesInTheRunsFolders) {
    struct Case {
        const char* what;
        Snapshot files;
        FileStep step;
        int err;  // 0: done
        Snapshot after;
    };
    const TempDir elsewhere;
    putFile(elsewhere.path() + "/MAIL1.DAT", "not ours");
    const Snapshot heldOne = {{"DVPACK.OLD", "<dir>"}, {kRun, "<dir>"}, {kRun + "/HELD", "<dir>"},
                              {kRun + "/HELD/MAIL1.DAT", "mail\n"}};
    const Snapshot emptyFolders = {{"DVPACK.OLD", "<dir>"}, {kRun, "<dir>"}, {kRun + "/HELD", "<dir>"}};
    const auto with = [](Snapshot files, const std::string& name, const std::string& bytes) {
        files[name] = bytes;
        return files;
    };
    const Case cases[] = {
        {"held", heldOne, {StepKind::Held, "MAIL1.DAT", kRun + "/HELD/MAIL1.DAT", 0}, 0,
         with(emptyFolders, "MAIL1.DAT", "mail\n")},
        {"put back in its own spelling", heldOne, {StepKind::Held, "mail1.dat", kRun + "/HELD/MAIL1.DAT", 0}, 0,
         with(emptyFolders, "mail1.dat", "mail\n")},
        {"never moved", emptyFolders, {StepKind::Held, "MAIL1.DAT", kRun + "/HELD/MAIL1.DAT", 0}, 0, emptyFolders},
        {"its folder never made", {}, {StepKind::SetAside, "MAIL1.DAT", kRun + "/MAIL1.DAT", 0}, 0, {}},
        {"a folder removed", emptyFolders, {StepKind::Folder, "", kRun + "/HELD", 0}, 0,
         {{"DVPACK.OLD", "<dir>"}, {kRun, "<dir>"}}},
        {"a folder that still holds mail", heldOne, {StepKind::Folder, "", kRun + "/HELD", 0}, ENOTEMPTY, heldOne},
        {"a path out of the folders", with(heldOne, "MAIL2.DAT", "x"),
         {StepKind::Held, "MAIL3.DAT", "DVPACK.OLD/../MAIL2.DAT", 0}, EINVAL, with(heldOne, "MAIL2.DAT", "x")},
        {"a path elsewhere", heldOne, {StepKind::Held, "MAIL3.DAT", "HELD/MAIL1.DAT", 0}, EINVAL, heldOne},
        {"a name out of the data directory", heldOne, {StepKind::Held, "../MAIL1.DAT", kRun + "/HELD/MAIL1.DAT", 0},
         EINVAL, heldOne},
        {"the top folder as a file", heldOne, {StepKind::SetAside, "MAIL1.DAT", "DVPACK.OLD", 0}, EINVAL, heldOne},
        // Never followed: what lies beyond is nothing of the run's, and the undo goes on.
        {"a link on the way",
         {{"DVPACK.OLD", "<dir>"}, {"DVPACK.OLD/LINK", "-> " + elsewhere.path()}},
         {StepKind::Held, "MAIL1.DAT", "DVPACK.OLD/LINK/MAIL1.DAT", 0}, 0,
         {{"DVPACK.OLD", "<dir>"}, {"DVPACK.OLD/LINK", "-> " + elsewhere.path()}}},
    };
    for (const Case& c : cases) {
        freshDirectory({});
        // In name order, so each folder is there before what lies in it.
        for (const auto& [name, bytes] : c.files) {
            if (bytes == "<dir>") {
                makeDir(name);
            } else if (bytes.rfind("-> ", 0) == 0) {
                makeSymlink(bytes.substr(3), name);
            } else {
                putFile(name, bytes);
            }
        }
        const dos::Status undone = undoFileStep(c.step);
        EXPECT_EQ(undone.ok() ? 0 : undone.error().err, c.err) << c.what;
        EXPECT_EQ(snapshot(), c.after) << c.what;
    }
    EXPECT_EQ(fileBytes(elsewhere.path() + "/MAIL1.DAT"), "not ours");
}

// A letter renamed straight to its new number goes back only when it is
// the run's: the same file, or in a copy of the directory the same content.
// Where its old name is taken it can't stay under a number that belongs to
// another player again: it goes into the run's folder.
TEST_F(HeldFiles, AnUndoRenamesALetterBackOnlyWhenItIsTheRunsOwn) {
    struct Case {
        const char* what;
        Snapshot files;
        bool sameDirectory;
        bool sameFile;             // the step names MAIL1.DAT's identity, not another's
        std::string runFolder;
        int err;                   // 0: done
        Snapshot after;
        bool told;                 // the operator hears of it
    };
    const Snapshot folders = {{"DVPACK.OLD", "<dir>"}, {kRun, "<dir>"}};
    const auto with = [&](Snapshot files) {
        files.insert(folders.begin(), folders.end());
        return files;
    };
    const Case cases[] = {
        // Appended to since it was read: the identity still tells it, no read needed.
        {"the same file, written since", with({{"MAIL1.DAT", "two and more"}}), true, true, kRun, 0,
         with({{"MAIL2.DAT", "two and more"}}), false},
        {"a copy of the directory, the same content", with({{"MAIL1.DAT", "two"}}), false, false, kRun, 0,
         with({{"MAIL2.DAT", "two"}}), false},
        // Letters alike: in its own directory only the file itself is the run's.
        {"another file with the same content", with({{"MAIL1.DAT", "two"}}), true, false, kRun, 0,
         with({{"MAIL1.DAT", "two"}}), false},
        {"a copy, another content", with({{"MAIL1.DAT", "one"}}), false, false, kRun, 0, with({{"MAIL1.DAT", "one"}}),
         false},
        {"never renamed", with({{"MAIL2.DAT", "two"}}), true, false, kRun, 0, with({{"MAIL2.DAT", "two"}}), false},
        {"gone from both names", with({}), true, false, kRun, 0, with({}), true},
        {"the old name taken", with({{"MAIL1.DAT", "two"}, {"MAIL2.DAT", "the game's"}}), true, true, kRun, 0,
         with({{"MAIL2.DAT", "the game's"}, {kRun + "/MAIL2.DAT", "two"}}), true},
        {"the old name taken, no run's folder", {{"MAIL1.DAT", "two"}, {"MAIL2.DAT", "the game's"}}, true, true, kRun,
         EEXIST, {{"MAIL1.DAT", "two"}, {"MAIL2.DAT", "the game's"}}, false},
        {"the old name taken, no run's folder journaled", {{"MAIL1.DAT", "two"}, {"MAIL2.DAT", "the game's"}}, true,
         true, "", EEXIST, {{"MAIL1.DAT", "two"}, {"MAIL2.DAT", "the game's"}}, false},
    };
    for (const Case& c : cases) {
        freshDirectory({});
        for (const auto& [name, bytes] : c.files) {
            if (bytes == "<dir>") {
                makeDir(name);
            } else {
                putFile(name, bytes);
            }
        }
        FileStep step{StepKind::Renamed, "MAIL1.DAT", "MAIL2.DAT", 0, true, {3, crc32("two")}, {3, crc32("two")}};
        // Another file's identity: one that was there while the letter was read.
        if (!c.sameFile) putFile("OTHER", "two");
        struct stat st {};
        ASSERT_EQ(::stat(c.sameFile ? "MAIL1.DAT" : "OTHER", &st), 0) << c.what;
        ASSERT_TRUE(c.sameFile || ::unlink("OTHER") == 0) << c.what;
        step.device = st.st_dev;
        step.inode = st.st_ino;
        (void)takenDiagnostics();
        const dos::Status undone = undoRename(step, RenameSite{c.sameDirectory, c.runFolder});
        EXPECT_EQ(undone.ok() ? 0 : undone.error().err, c.err) << c.what;
        EXPECT_EQ(snapshot(), c.after) << c.what;
        const std::string told = takenDiagnostics();
        EXPECT_EQ(!told.empty(), c.told) << c.what << ": " << told;
    }
}

// Two letters alike, slot 1's waiting for its rename to number 0 and slot
// 2's for its rename to number 1, neither done, in a copy of the directory:
// under number 1 only content tells them, and slot 2's own is taken. The
// file there goes aside under its own number, named as either, never under
// slot 2's.
TEST_F(HeldFiles, AnUndoSetsALetterAlikeAsideUnderItsOwnNumber) {
    for (const std::string letter : {"", "Dear player,\r\n"}) {
        freshDirectory({});
        makeDir("DVPACK.OLD");
        makeDir(kRun);
        putFile("MAIL1.DAT", letter);
        putFile("MAIL2.DAT", letter);
        const FileCheck content{letter.size(), crc32(letter)};
        const FileSteps steps = {
            {StepKind::Renamed, "MAIL0.DAT", "MAIL1.DAT", 0, true, content, content},
            {StepKind::Renamed, "MAIL1.DAT", "MAIL2.DAT", 0, true, content, content},
        };
        (void)takenDiagnostics();
        for (std::size_t at = steps.size(); at-- > 0;) {
            const dos::Status undone = undoFileStepAt(steps, at, RenameSite{false, kRun});
            EXPECT_TRUE(undone.ok()) << at << ": " << (undone.ok() ? "" : dos::describe(undone.error()));
        }
        const Snapshot after = {{"DVPACK.OLD", "<dir>"}, {kRun, "<dir>"}, {"MAIL2.DAT", letter},
                                {kRun + "/MAIL1.DAT", letter}};
        EXPECT_EQ(snapshot(), after) << '"' << letter << '"';
        const std::string told = takenDiagnostics();
        EXPECT_NE(told.find("MAIL1.DAT may be the mail of MAIL1.DAT or of MAIL2.DAT"), std::string::npos) << told;
        // Set aside and named, the letter is not gone.
        EXPECT_EQ(told.find(" is gone"), std::string::npos) << told;
    }
}

// The old name taken by the letter itself, a link made and the old name not
// yet removed: the letter stays under its old name alone.
TEST_F(HeldFiles, AnUndoOfAHalfMadeLinkLeavesTheLetterUnderItsOldName) {
    freshDirectory({});
    putFile("MAIL2.DAT", "two");
    ASSERT_EQ(::link("MAIL2.DAT", "MAIL1.DAT"), 0);
    struct stat st {};
    ASSERT_EQ(::stat("MAIL2.DAT", &st), 0);
    const FileStep step{StepKind::Renamed, "MAIL1.DAT", "MAIL2.DAT", 0, true, {3, crc32("two")}, {3, crc32("two")},
                        st.st_dev, st.st_ino};
    EXPECT_TRUE(undoRename(step, RenameSite{true, kRun}).ok());
    EXPECT_EQ(snapshot(), (Snapshot{{"MAIL2.DAT", "two"}}));
}

// After the commit: the held files go, and each folder the run made once it
// is empty; one that holds set-aside mail stays.
TEST_F(HeldFiles, ACommittedRunDeletesItsHeldFilesAndItsEmptyFolders) {
    for (const bool anySetAside : {false, true}) {
        freshDirectory({});
        makeDir("DVPACK.OLD");
        makeDir(kRun);
        makeDir(kRun + "/HELD");
        putFile(kRun + "/HELD/MAIL1.DAT", "dropped");
        putFile(kRun + "/HELD/MAIL2.DAT", "moved");
        JournalContents contents;
        contents.fileSteps = {{StepKind::Folder, "", "DVPACK.OLD", 0},
                              {StepKind::Folder, "", kRun, 0},
                              {StepKind::Folder, "", kRun + "/HELD", 0},
                              {StepKind::Held, "MAIL1.DAT", kRun + "/HELD/MAIL1.DAT", 0},
                              {StepKind::Held, "MAIL2.DAT", kRun + "/HELD/MAIL2.DAT", 1}};
        if (anySetAside) {
            putFile(kRun + "/MAIL3.DAT", "kept");
            contents.fileSteps.push_back({StepKind::SetAside, "MAIL3.DAT", kRun + "/MAIL3.DAT", 1});
        }
        EXPECT_TRUE(dropHeldFiles(contents).empty()) << anySetAside;
        const Snapshot left = anySetAside ? Snapshot{{"DVPACK.OLD", "<dir>"}, {kRun, "<dir>"}, {kRun + "/MAIL3.DAT", "kept"}}
                                          : Snapshot{};
        EXPECT_EQ(snapshot(), left) << anySetAside;
    }
}

// Slot 2's letter, held, copied onto number 1, whose own letter (slot 1's)
// is held too. The copy is the run's by which file it is, whatever a power
// cut left of its bytes: it goes, and both letters are back under their
// own numbers. Any other file under number 1 stays, and slot 1's letter with
// it in the run's folder. In a copy of the directory only content tells.
TEST_F(HeldFiles, AnUndoTakesAwayTheRunsCopyByWhichFileItIs) {
    struct Case {
        const char* what;
        std::string found;  // under MAIL1.DAT
        bool sameFile;      // the step names that file's identity
        bool sameBirth;     // and its birth time
        bool sameDirectory;
        bool removed;
    };
    const Case cases[] = {
        {"zero-filled", std::string(5, '\0'), true, true, true, true},
        {"torn", "tw", true, true, true, true},
        {"whole", "two\r\n", true, true, true, true},
        {"empty", "", true, true, true, true},
        // Letters alike: in its own directory only the copy itself is the run's.
        {"another file with the copy's content", "two\r\n", false, true, true, false},
        {"a later file given the copy's inode number", "two\r\n", true, false, true, false},
        {"a copy of the directory, the copy whole", "two\r\n", false, false, false, true},
        {"a copy of the directory, zero-filled", std::string(5, '\0'), false, false, false, false},
    };
    const Snapshot folders = {{"DVPACK.OLD", "<dir>"}, {kRun, "<dir>"}, {kRun + "/HELD", "<dir>"}};
    for (const Case& c : cases) {
        freshDirectory({});
        for (const auto& [name, bytes] : folders) makeDir(name);
        putFile(kRun + "/HELD/MAIL1.DAT", "one\n");
        putFile(kRun + "/HELD/MAIL2.DAT", "two\n");
        putFile("MAIL1.DAT", c.found);
        // Another file's identity: one that was there while the copy was made.
        putFile("OTHER", "two\r\n");
        dos::Result<dos::File> made = dos::openFile(c.sameFile ? "MAIL1.DAT" : "OTHER", dos::OpenMode::ReadBinary);
        ASSERT_TRUE(made.ok()) << c.what;
        const dos::Result<std::uint64_t> birth = made->birth();
        ASSERT_TRUE(birth.ok()) << c.what;
        const dos::FileId id = made->id();
        ASSERT_TRUE(made->close().ok());
        ASSERT_EQ(::unlink("OTHER"), 0) << c.what;
        const FileSteps steps = {
            {StepKind::Held, "MAIL1.DAT", kRun + "/HELD/MAIL1.DAT", 0},
            {StepKind::Held, "MAIL2.DAT", kRun + "/HELD/MAIL2.DAT", 0},
            {StepKind::Placed, "MAIL1.DAT", kRun + "/HELD/MAIL2.DAT", 0, false, {4, crc32("two\n")},
             {5, crc32("two\r\n")}, id.device, id.inode, c.sameBirth ? *birth : *birth + 1, kRun + "/COPY/MAIL1.DAT"},
        };
        (void)takenDiagnostics();
        for (std::size_t at = steps.size(); at-- > 0;) {
            const dos::Status undone = undoFileStepAt(steps, at, RenameSite{c.sameDirectory, kRun});
            EXPECT_TRUE(undone.ok()) << c.what << " " << at << ": " << (undone.ok() ? "" : dos::describe(undone.error()));
        }
        Snapshot after = folders;
        after["MAIL2.DAT"] = "two\n";
        after["MAIL1.DAT"] = c.removed ? "one\n" : c.found;
        if (!c.removed) after[kRun + "/HELD/MAIL1.DAT"] = "one\n";
        EXPECT_EQ(snapshot(), after) << c.what;
        // A letter that can't go back is named.
        EXPECT_EQ(takenDiagnostics().empty(), c.removed) << c.what;
    }
}

// A letter still waiting under number 1 for its rename to number 0 is never
// taken for the copy onto number 1, empty or the copy's start as it may be:
// in its own directory its identity isn't the copy's, and in a copy of the
// directory, where it could be either, it is set aside under its own number
// and named.
TEST_F(HeldFiles, AnUndoNeverTakesAWaitingLetterForTheCopy) {
    for (const bool sameDirectory : {true, false}) {
        for (const std::string letter : {"", "Dear player,\r\n"}) {
            const std::string what = std::string(sameDirectory ? "own" : "copied") + " directory, \"" + letter + "\"";
            freshDirectory({});
            makeDir("DVPACK.OLD");
            makeDir(kRun);
            makeDir(kRun + "/HELD");
            makeDir(kRun + "/COPY");
            putFile(kRun + "/HELD/MAIL2.DAT", "Dear player,\nmeet at the inn\n");
            putFile(kRun + "/COPY/MAIL1.DAT", "Dear player,\r\nmeet at the inn\r\n");
            putFile("MAIL1.DAT", letter);
            dos::Result<dos::File> copy = dos::openFile(kRun + "/COPY/MAIL1.DAT", dos::OpenMode::ReadBinary);
            ASSERT_TRUE(copy.ok());
            const dos::Result<std::uint64_t> birth = copy->birth();
            ASSERT_TRUE(birth.ok());
            const dos::FileId id = copy->id();
            ASSERT_TRUE(copy->close().ok());
            struct stat st {};
            ASSERT_EQ(::stat("MAIL1.DAT", &st), 0);
            const std::string held = "Dear player,\nmeet at the inn\n";
            const std::string copied = "Dear player,\r\nmeet at the inn\r\n";
            const FileSteps steps = {
                {StepKind::Held, "MAIL2.DAT", kRun + "/HELD/MAIL2.DAT", 0},
                {StepKind::Renamed, "MAIL0.DAT", "MAIL1.DAT", 0, true, {letter.size(), crc32(letter)},
                 {letter.size(), crc32(letter)}, sameDirectory ? st.st_dev : 0, sameDirectory ? st.st_ino : 0},
                {StepKind::Placed, "MAIL1.DAT", kRun + "/HELD/MAIL2.DAT", 0, false, {held.size(), crc32(held)},
                 {copied.size(), crc32(copied)}, id.device, id.inode, *birth, kRun + "/COPY/MAIL1.DAT"},
            };
            (void)takenDiagnostics();
            const dos::Status undone = undoFileStepAt(steps, 2, RenameSite{sameDirectory, kRun});
            EXPECT_TRUE(undone.ok()) << what;
            const dos::Result<dos::Entry> found = dos::query(sameDirectory ? "MAIL1.DAT" : kRun + "/MAIL1.DAT");
            ASSERT_TRUE(found.ok()) << what;
            EXPECT_TRUE(found->exists()) << what;
            EXPECT_EQ(fileBytes(found->path), letter) << what;
            EXPECT_EQ(takenDiagnostics().empty(), sameDirectory) << what;
        }
    }
}

// The copy folder holds only the copies the run made there, journaled or
// not yet: it goes with them, after the commit as in an undo.
TEST_F(HeldFiles, TheCopyFolderGoesWithTheCopiesLeftInIt) {
    freshDirectory({});
    makeDir("DVPACK.OLD");
    makeDir(kRun);
    makeDir(kRun + "/COPY");
    putFile(kRun + "/COPY/MAIL1.DAT", "unplaced copy");
    putFile(kRun + "/COPY/MAIL2.DAT", "made, never journaled");
    EXPECT_TRUE(undoFileStep({StepKind::Folder, "", kRun + "/COPY", 0}).ok());
    EXPECT_EQ(snapshot(), (Snapshot{{"DVPACK.OLD", "<dir>"}, {kRun, "<dir>"}}));
    // A folder of another name keeps what it holds.
    makeDir(kRun + "/HELD");
    putFile(kRun + "/HELD/MAIL1.DAT", "held");
    const dos::Status held = undoFileStep({StepKind::Folder, "", kRun + "/HELD", 0});
    EXPECT_EQ(held.ok() ? 0 : held.error().err, ENOTEMPTY);
}

}  // namespace
