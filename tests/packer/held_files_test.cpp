// The journaled file steps taken back or finished: only inside the run's
// folders, never through a link, and decided by what is on disk.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "game_dir.h"
#include "packer/held_files.h"
#include "packer_test.h"

namespace {

using namespace gamedir;
using packertest::CaseByCase;

// Builds small DVPACK.OLD trees on disk, takes back one journaled step or cleans up after a
// commit, then compares a snapshot of the whole data directory with the tree expected. A stray
// change therefore fails a case as surely as a missing one. Paths are relative to the current
// directory, and each case starts from a fresh one so that nothing carries over.
class HeldFiles : public CaseByCase {};

// Held files lie in HELD below this folder, set-aside mail directly in it.
const std::string kRun = "DVPACK.OLD/20261222-190412";

TEST_F(HeldFiles, AnUndoPutsBackOnlyWhatLiesInTheRunsFolders) {
    struct Case {
        const char* what;
        Snapshot files;
        FileStep step;
        int err;  // 0: done
        Snapshot after;
    };
    // Lies outside the data directory, as the target of the link case. A snapshot records a link
    // only as its target's name, so this letter has to be read separately at the end.
    const TempDir elsewhere;
    putFile(elsewhere.path() + "/MAIL1.DAT", "not ours");
    const Snapshot heldOne = {{"DVPACK.OLD", "<dir>"}, {kRun, "<dir>"}, {kRun + "/HELD", "<dir>"},
                              {kRun + "/HELD/MAIL1.DAT", "mail\n"}};
    const Snapshot emptyFolders = {{"DVPACK.OLD", "<dir>"}, {kRun, "<dir>"}, {kRun + "/HELD", "<dir>"}};
    // Takes the snapshot by value, so heldOne and emptyFolders stay unchanged for the other cases.
    const auto with = [](Snapshot files, const std::string& name, const std::string& bytes) {
        files[name] = bytes;
        return files;
    };
    // A step with nothing to take back counts as done, so a move that never happened is no error.
    // A refused step must leave the tree as it was: EINVAL for a path outside the folders, ENOTDIR
    // for a link on the way, ENOTEMPTY for a folder still in use. DVPACK.OLD/../MAIL2.DAT begins
    // with the right folder yet leads to MAIL2.DAT in the data directory.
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
        {"a link on the way",
         {{"DVPACK.OLD", "<dir>"}, {"DVPACK.OLD/LINK", "-> " + elsewhere.path()}},
         {StepKind::Held, "MAIL1.DAT", "DVPACK.OLD/LINK/MAIL1.DAT", 0}, ENOTDIR,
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
        // Success is folded to 0, so one column holds both outcomes; the snapshot is compared
        // after a failure too.
        EXPECT_EQ(undone.ok() ? 0 : undone.error().err, c.err) << c.what;
        EXPECT_EQ(snapshot(), c.after) << c.what;
    }
    EXPECT_EQ(fileBytes(elsewhere.path() + "/MAIL1.DAT"), "not ours");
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
        // Folders are listed parent first, as they were made, but can only be removed deepest
        // first: HELD must be emptied and gone before the run's folder can go, and that before
        // DVPACK.OLD.
        contents.fileSteps = {{StepKind::Folder, "", "DVPACK.OLD", 0},
                              {StepKind::Folder, "", kRun, 0},
                              {StepKind::Folder, "", kRun + "/HELD", 0},
                              {StepKind::Held, "MAIL1.DAT", kRun + "/HELD/MAIL1.DAT", 0},
                              {StepKind::Held, "MAIL2.DAT", kRun + "/HELD/MAIL2.DAT", 1}};
        if (anySetAside) {
            putFile(kRun + "/MAIL3.DAT", "kept");
            contents.fileSteps.push_back({StepKind::SetAside, "MAIL3.DAT", kRun + "/MAIL3.DAT", 1});
        }
        // Empty in both rounds: a folder that stays because of set-aside mail is not reported.
        EXPECT_TRUE(dropHeldFiles(contents).empty()) << anySetAside;
        // With MAIL3.DAT set aside, HELD still goes, while the two folders above the letter stay.
        const Snapshot left = anySetAside ? Snapshot{{"DVPACK.OLD", "<dir>"}, {kRun, "<dir>"}, {kRun + "/MAIL3.DAT", "kept"}}
                                          : Snapshot{};
        EXPECT_EQ(snapshot(), left) << anySetAside;
    }
}

}  // namespace
