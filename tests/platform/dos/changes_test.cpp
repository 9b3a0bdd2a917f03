// Rename, replace and delete as DOS does them: nothing replaced by a rename,
// nothing copied between file systems, no directory deleted, no read-only
// file changed, no ambiguous name touched.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/dos/dos.h"
#include "scratch.h"

namespace {

using dostest::DosTest;
using dostest::Scratch;
using Files = std::map<std::string, std::string>;  // path below the directory, content

// The files below a directory and their contents, into subdirectories, with
// a symbolic link as "->" and its target, and an empty directory as "/".
Files filesIn(const std::string& root, const std::string& prefix = "") {
    Files files;
    for (const std::string& name : dostest::namesIn(root)) {
        const std::string path = root + "/" + name;
        struct stat st {};
        ::lstat(path.c_str(), &st);
        // The link is asked about first, and from lstat: stat would follow link.dat and report it
        // as the plain file a.dat.
        if (S_ISLNK(st.st_mode)) {
            files[prefix + name] = std::string("->") + std::filesystem::read_symlink(path).string();
        } else if (S_ISDIR(st.st_mode)) {
            const Files inner = filesIn(path, prefix + name + "/");
            // An empty directory adds no files of its own, so it gets an entry to be seen at all.
            // This is why moving Sub/inner.dat away makes "Sub" appear with "/".
            if (inner.empty()) files[prefix + name] = "/";
            files.insert(inner.begin(), inner.end());
        } else {
            files[prefix + name] = dostest::fileBytes(path);
        }
    }
    return files;
}

// Every case starts from this directory, made afresh.
const Files kOriginal{{"a.dat", "A"},       {"b.dat", "B"},        {"DUP.DAT", "1"},     {"dup.dat", "2"},
                      {"LOCKED.DAT", "L"},  {"Sub/inner.dat", "I"}, {"Empty", "/"},       {"link.dat", "->a.dat"}};

void populate(const Scratch& here) {
    dostest::putFile(here / "a.dat", "A");
    dostest::putFile(here / "b.dat", "B");
    dostest::putFile(here / "DUP.DAT", "1");
    dostest::putFile(here / "dup.dat", "2");
    dostest::putFile(here / "LOCKED.DAT", "L");
    ::chmod((here / "LOCKED.DAT").c_str(), 0444);
    dostest::makeDir(here / "Sub");
    dostest::putFile(here / "Sub/inner.dat", "I");
    dostest::makeDir(here / "Empty");
    ASSERT_EQ(::symlink("a.dat", (here / "link.dat").c_str()), 0);
}

// removed and added are the differences from kOriginal that the change should make. Both stay
// empty for a case that fails, so a failed change must leave the directory as it was.
struct Case {
    const char* from;
    const char* to;  // unused by delete
    int err;         // 0: succeeds
    Files removed;   // from kOriginal, the content ignored
    Files added;
};

using Change = dos::Status (*)(const Scratch& here, const Case& c);

// Each row gets a directory of its own, so rows do not depend on their order. The whole directory
// is compared afterwards, not just the files named, which also catches a change that reports an
// error after doing half its work.
void runCases(const Case* first, const Case* last, Change change) {
    for (const Case* c = first; c != last; ++c) {
        Scratch here;
        populate(here);
        const dos::Status status = change(here, *c);
        const std::string what = std::string(c->from) + " -> " + c->to;
        if (c->err == 0) {
            EXPECT_TRUE(status.ok()) << what << ": " << dos::describe(status.error());
        } else if (status.ok()) {
            ADD_FAILURE() << what << " succeeded";
        } else {
            EXPECT_EQ(status.error().err, c->err) << what << ": " << dos::describe(status.error());
        }
        // Removals come first, then additions, which overwrite by key. For A.DAT put over B.DAT,
        // a.dat is erased and the content of b.dat turns from "B" to "A".
        Files expected = kOriginal;
        for (const auto& removed : c->removed) expected.erase(removed.first);
        for (const auto& added : c->added) expected[added.first] = added.second;
        EXPECT_EQ(filesIn(here.path()), expected) << what;
    }
}

// The directory is a host path with slashes and the name is joined to it by a backslash, so the
// calls must take both separators in one path.
dos::Status renameIn(const Scratch& here, const Case& c) {
    return dos::renameFile(here.path() + "\\" + c.from, here.path() + "\\" + c.to);
}

dos::Status replaceIn(const Scratch& here, const Case& c) {
    return dos::replaceFile(here.path() + "\\" + c.from, here.path() + "\\" + c.to);
}

// c.to is not used, but runCases still prints it, so the delete rows give an empty string rather
// than null.
dos::Status deleteIn(const Scratch& here, const Case& c) { return dos::deleteFile(here.path() + "\\" + c.from); }

using Changes = DosTest;

TEST_F(Changes, RenameMovesAFileAndNeverReplaces) {
    // The source is found whatever its case, and the new file takes the spelling asked for: A.DAT
    // to C.DAT removes a.dat and adds C.DAT. A target that exists in another case is refused too,
    // even the file itself as a.DAT. DUP.DAT as the source is ambiguous although one file is
    // spelled just so, and a link moves as a link, its target untouched.
    const Case cases[] = {
        {"A.DAT", "C.DAT", 0, {{"a.dat", ""}}, {{"C.DAT", "A"}}},
        {"a.dat", "SUB\\C.DAT", 0, {{"a.dat", ""}}, {{"Sub/C.DAT", "A"}}},
        {"sub\\INNER.DAT", "inner.dat", 0, {{"Sub/inner.dat", ""}}, {{"inner.dat", "I"}, {"Sub", "/"}}},
        {"A.DAT", "b.dat", EEXIST, {}, {}},
        {"A.DAT", "B.DAT", EEXIST, {}, {}},
        {"A.DAT", "sub/Inner.Dat", EEXIST, {}, {}},
        {"A.DAT", "EMPTY", EEXIST, {}, {}},
        {"A.DAT", "a.DAT", EEXIST, {}, {}},
        {"A.DAT", "Dup.Dat", EEXIST, {}, {}},
        {"C.DAT", "D.DAT", ENOENT, {}, {}},
        {"A.DAT", "NODIR\\C.DAT", ENOENT, {}, {}},
        {"locked.dat", "C.DAT", EACCES, {}, {}},
        {"DUP.DAT", "C.DAT", dos::kAmbiguous, {}, {}},
        {"LINK.DAT", "C.DAT", 0, {{"link.dat", ""}}, {{"C.DAT", "->a.dat"}}},
    };
    runCases(std::begin(cases), std::end(cases), renameIn);
}

TEST_F(Changes, ReplacePutsAFileOverAnotherKeepingItsSpelling) {
    // An existing target keeps its own name, so B.DAT leaves b.dat holding "A"; where there is
    // none, the name is taken as given. Unlike a rename, an ambiguous target fails as kAmbiguous
    // and a directory as EISDIR, not EEXIST.
    const Case cases[] = {
        {"A.DAT", "B.DAT", 0, {{"a.dat", ""}}, {{"b.dat", "A"}}},
        {"A.DAT", "C.DAT", 0, {{"a.dat", ""}}, {{"C.DAT", "A"}}},
        {"sub\\inner.dat", "A.DAT", 0, {{"Sub/inner.dat", ""}}, {{"a.dat", "I"}, {"Sub", "/"}}},
        {"A.DAT", "LOCKED.DAT", EACCES, {}, {}},
        {"A.DAT", "EMPTY", EISDIR, {}, {}},
        {"A.DAT", "DUP.DAT", dos::kAmbiguous, {}, {}},
        {"DUP.DAT", "C.DAT", dos::kAmbiguous, {}, {}},
        {"C.DAT", "A.DAT", ENOENT, {}, {}},
        {"A.DAT", "NODIR\\A.DAT", ENOENT, {}, {}},
    };
    runCases(std::begin(cases), std::end(cases), replaceIn);
}

TEST_F(Changes, DeleteRemovesFilesOnly) {
    // A directory is refused whether it is empty or not. Deleting LINK.DAT takes away the link
    // alone: a.dat is not listed as removed, so it must still be there.
    const Case cases[] = {
        {"A.DAT", "", 0, {{"a.dat", ""}}, {}},
        {"sub\\Inner.dat", "", 0, {{"Sub/inner.dat", ""}}, {{"Sub", "/"}}},
        {"EMPTY", "", EISDIR, {}, {}},
        {"Sub", "", EISDIR, {}, {}},
        {"LOCKED.DAT", "", EACCES, {}, {}},
        {"DUP.DAT", "", dos::kAmbiguous, {}, {}},
        {"C.DAT", "", ENOENT, {}, {}},
        {"NODIR\\C.DAT", "", ENOENT, {}, {}},
        {"LINK.DAT", "", 0, {{"link.dat", ""}}, {}},
    };
    runCases(std::begin(cases), std::end(cases), deleteIn);
}

// /dev/shm is a file system of its own here: a move there must fail, not copy.
TEST_F(Changes, NothingMovesToAnotherFileSystem) {
    struct stat shm {};
    struct stat tmp {};
    // Equal st_dev values mean one file system, where the moves would succeed and the test would
    // prove nothing.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev) {
        GTEST_SKIP() << "no /dev/shm on another file system";
    }
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
    // X's.
    char name[] = "/dev/shm/dvdos.XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string other = name;
    dostest::putFile(dir / "PLAYER.DAT", "players");
    dostest::putFile(other + "/OLD.DAT", "old");

    const dos::Status renamed = dos::renameFile(dir / "PLAYER.DAT", other + "\\RCTP0.$$$");
    const dos::Status replaced = dos::replaceFile(dir / "PLAYER.DAT", other + "\\OLD.DAT");
    // Both directories are read before the clean-up and checked after it, so an ASSERT that stops
    // the test leaves nothing behind in /dev/shm.
    const Files left = filesIn(dir.path());
    const Files there = filesIn(other);
    ::unlink((other + "/OLD.DAT").c_str());
    ::unlink((other + "/RCTP0.$$$").c_str());
    ::rmdir(other.c_str());

    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.error().err, EXDEV);
    // The message gives the names as the caller passed them, backslash included, and not a host
    // path found from them.
    EXPECT_EQ(dos::describe(renamed.error()),
              "rename " + dir / "PLAYER.DAT" + " to " + other + "\\RCTP0.$$$: Invalid cross-device link");
    ASSERT_FALSE(replaced.ok());
    EXPECT_EQ(replaced.error().err, EXDEV);
    EXPECT_EQ(left, (Files{{"PLAYER.DAT", "players"}}));
    // OLD.DAT still holds "old" and there is no RCTP0.$$$, so neither call left a partial copy on
    // the other side.
    EXPECT_EQ(there, (Files{{"OLD.DAT", "old"}}));
}

TEST_F(Changes, ErrorsDescribeTheOperationTheNamesAndTheReason) {
    struct DescribeCase {
        dos::Error error;
        const char* text;
    };
    // The second name is told for a rename, an empty name reads as the current directory, and
    // kAmbiguous, which is no errno of the system, has a text of its own.
    const DescribeCase cases[] = {
        {{dos::Op::Open, ENOENT, "PLAYER.DAT", ""}, "open PLAYER.DAT: No such file or directory"},
        {{dos::Op::Rename, EXDEV, "PLAYER.DAT", "RCTP0.$$$"},
         "rename PLAYER.DAT to RCTP0.$$$: Invalid cross-device link"},
        {{dos::Op::Delete, dos::kAmbiguous, "MAIL3.DAT", ""},
         "delete MAIL3.DAT: another file's name differs from it only in case"},
        {{dos::Op::Write, ENOSPC, "PLAYER.DAT", ""}, "write PLAYER.DAT: No space left on device"},
        {{dos::Op::Sync, EIO, "", ""}, "sync the current directory: Input/output error"},
    };
    for (const DescribeCase& c : cases) EXPECT_EQ(dos::describe(c.error), c.text);
}

// Where the rename that never replaces is refused, the link and unlink stand
// for it: any of their steps failing (the link, its folder's sync, the
// unlink) leaves the file under its old name only, never both or neither.
TEST(RenameFallback, AStepThatFailsLeavesTheFileWhereItWas) {
    // Step 0 lets all three steps succeed; 1 to 3 make that step fail.
    for (std::uint64_t step = 0; step <= 3; ++step) {
        Scratch here;
        dostest::putFile(here / "a.dat", "A");
        dos::faults().reset();
        // Refusing the flag from the first call on is what sends renameFile to the link and
        // unlink.
        dos::faults().failNth(dos::Kind::NoReplace, 1, dos::Repeat::FromThen, EINVAL);
        if (step != 0) dos::faults().failNth(dos::Kind::Fallback, step);
        const dos::Status moved = dos::renameFile(here / "a.dat", here / "c.dat");
        // Taken before the reset, while the count is still that of this rename. The reset must
        // follow, because faults() is shared and would otherwise make later tests fail.
        const std::uint64_t steps = dos::faults().calls(dos::Kind::Fallback);
        dos::faults().reset();
        const std::string what = "step " + std::to_string(step) + " failed";
        EXPECT_EQ(moved.ok(), step == 0) << what;
        // Nothing goes on after a failure: with step 2 failing the count is 2, and the link
        // already made as c.dat has to be gone again, leaving a.dat alone.
        EXPECT_EQ(steps, step == 0 ? 3u : step) << what;
        const Files left = step == 0 ? Files{{"c.dat", "A"}} : Files{{"a.dat", "A"}};
        EXPECT_EQ(filesIn(here.path()), left) << what;
    }
}

// Under the test that refuses RENAME_NOREPLACE: proves the refusal is in force.
TEST(RenameFallback, NoReplaceFlagIsRefused) {
    if (std::getenv("DVDOS_RENAMEAT2_REFUSED") == nullptr) GTEST_SKIP() << "only where the flag is refused";
    // Neither name exists, so a kernel that takes the flag would answer ENOENT; EINVAL shows that
    // the flag itself was refused.
    EXPECT_NE(::renameat2(AT_FDCWD, "/nonexistent.dvdos", AT_FDCWD, "/nonexistent2.dvdos", RENAME_NOREPLACE), 0);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
