// Names found whatever their case, ambiguous names, DOS paths, and the three
// outcomes of the attribute query.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos/dos.h"
#include "scratch.h"

namespace {

using dostest::DosTest;

// Puts upper, lower and mixed case names on disk, with DUP.DAT and dup.dat as case twins, so the
// file system under /tmp must tell case apart. MAIL4.DAT, RCTP1.$$$ and RCTP7.$$$ must never be
// added here: the tests rely on their absence.
class Lookup : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        dostest::putFile(dir / "player.dat", "records");
        dostest::putFile(dir / "Mail3.dat", "mail");
        dostest::putFile(dir / "MARRAGE.DAT", "3\r\n");
        dostest::putFile(dir / "DUP.DAT", "upper");
        dostest::putFile(dir / "dup.dat", "lower");
        dostest::makeDir(dir / "PlTmp");
        dostest::putFile(dir / "PlTmp/rctp0.$$$", "");
    }
};

TEST_F(Lookup, FindsEveryNameWhateverItsCase) {
    // For a missing name, the spelling and the last part of the path keep the letters asked for,
    // while the directories above it take their spelling from the disk.
    struct Case {
        const char* name;
        dos::Found found;
        const char* spelling;
        const char* path;  // below the scratch directory
    };
    // PLTMP\\RCTP1.$$$ shows both rules at once: the doubled separator counts as one, PLTMP
    // becomes PlTmp, and RCTP1.$$$ stays as asked, giving PlTmp/RCTP1.$$$. Even the exact spelling
    // DUP.DAT is ambiguous here, because the twin dup.dat answers to it too.
    const Case cases[] = {
        {"PLAYER.DAT", dos::Found::Exists, "player.dat", "player.dat"},
        {"player.dat", dos::Found::Exists, "player.dat", "player.dat"},
        {"pLaYeR.dAt", dos::Found::Exists, "player.dat", "player.dat"},
        {"MAIL3.DAT", dos::Found::Exists, "Mail3.dat", "Mail3.dat"},
        {"marrage.dat", dos::Found::Exists, "MARRAGE.DAT", "MARRAGE.DAT"},
        {"MAIL4.DAT", dos::Found::Missing, "MAIL4.DAT", "MAIL4.DAT"},
        {"PLTMP\\RCTP0.$$$", dos::Found::Exists, "rctp0.$$$", "PlTmp/rctp0.$$$"},
        {"pltmp/Rctp0.$$$", dos::Found::Exists, "rctp0.$$$", "PlTmp/rctp0.$$$"},
        {"PLTMP\\\\RCTP1.$$$", dos::Found::Missing, "RCTP1.$$$", "PlTmp/RCTP1.$$$"},
        {"PLTMP\\", dos::Found::Exists, "PlTmp", "PlTmp"},
        {"DUP.DAT", dos::Found::Ambiguous, "DUP.DAT", "DUP.DAT"},
        {"Dup.Dat", dos::Found::Ambiguous, "Dup.Dat", "Dup.Dat"},
    };
    for (const Case& c : cases) {
        const dos::Result<dos::Entry> entry = dos::query(dir.path() + "\\" + c.name);
        // Missing and ambiguous names are successful answers, so an error here fails the test for
        // every case.
        ASSERT_TRUE(entry.ok()) << c.name << ": " << dos::describe(entry.error());
        EXPECT_EQ(entry->found, c.found) << c.name;
        EXPECT_EQ(entry->spelling, c.spelling) << c.name;
        EXPECT_EQ(entry->path, dir / c.path) << c.name;
    }
}

TEST_F(Lookup, AttributeQueryTellsFileNotFoundFromEverythingElse) {
    struct Case {
        std::string path;
        bool error;  // else the query succeeds
        bool exists;
    };
    // A missing last component is a success with exists() false, but only if its directory was
    // reached. NODIR is absent and PLAYER.DAT is no directory, so names below them are errors, as
    // are paths with a drive letter and the empty path.
    const Case cases[] = {
        {dir / "PLAYER.DAT", false, true},
        {dir / "PLTMP", false, true},
        {dir.path(), false, true},
        {"/", false, true},
        {dir / "RCTP0.$$$", false, false},
        {dir / "PLTMP\\RCTP7.$$$", false, false},
        {dir / "NODIR\\RCTP0.$$$", true, false},
        {dir / "PLAYER.DAT\\RCTP0.$$$", true, false},
        {"C:\\TEMP\\RCTP0.$$$", true, false},
        {"C:\\TEMP", true, false},
        {"c:RCTP0.$$$", true, false},
        {"", true, false},
    };
    for (const Case& c : cases) {
        const dos::Result<dos::Entry> entry = dos::query(c.path);
        EXPECT_EQ(!entry.ok(), c.error) << c.path;
        // An entry may be looked into only after a successful query; the error cases end with the
        // check above.
        if (entry.ok()) {
            EXPECT_EQ(entry->exists(), c.exists) << c.path;
        }
    }
}

TEST_F(Lookup, QueryWithoutPermissionIsNeitherFoundNorMissing) {
    if (::geteuid() == 0) GTEST_SKIP() << "root is not stopped by permission bits";
    // Mode 0 takes away the search permission, so the query can't learn whether the name is there
    // and has to report an error instead of a missing file.
    dostest::makeDir(dir / "SHUT");
    ASSERT_EQ(::chmod((dir / "SHUT").c_str(), 0), 0);
    const dos::Result<dos::Entry> entry = dos::query(dir / "SHUT\\RCTP0.$$$");
    ::chmod((dir / "SHUT").c_str(), 0755);
    // Checked only after the mode is restored: a failing ASSERT returns at once and would leave
    // SHUT closed when the scratch directory is removed.
    ASSERT_FALSE(entry.ok());
    EXPECT_EQ(entry.error().err, EACCES);
}

TEST_F(Lookup, RelativeNamesAreFoundInTheCurrentDirectory) {
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    // The current directory belongs to the whole process, so all three queries run before any
    // check, and the old directory is back before an ASSERT on their results can leave the test.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const dos::Result<dos::Entry> player = dos::query("PLAYER.DAT");
    const dos::Result<dos::Entry> temp = dos::query("PLTMP\\RCTP0.$$$");
    const dos::Result<dos::Entry> missing = dos::query("RCTP0.$$$");
    ASSERT_EQ(::chdir(previous), 0);
    ASSERT_TRUE(player.ok() && temp.ok() && missing.ok());
    // A relative question gets a relative path, in the spelling on disk and without a leading
    // "./".
    EXPECT_EQ(player->path, "player.dat");
    EXPECT_EQ(temp->path, "PlTmp/rctp0.$$$");
    EXPECT_EQ(missing->found, dos::Found::Missing);
}

// Two case twins are one ambiguous name to DOS; asked as spelt, each is itself.
TEST_F(Lookup, EachCaseTwinCanBeAskedAboutAsSpelt) {
    dostest::putFile(dir / "MAIL2.DAT", "one");
    dostest::putFile(dir / "mail2.dat", "twin");
    // The read-only bit marks the lower case twin, so the readOnly flags below prove which of the
    // two files each query looked at.
    ASSERT_EQ(::chmod((dir / "mail2.dat").c_str(), 0444), 0);
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const dos::Result<dos::Entry> either = dos::query("Mail2.Dat");
    const dos::Result<dos::Entry> upper = dos::queryAsSpelt("MAIL2.DAT");
    const dos::Result<dos::Entry> lower = dos::queryAsSpelt("mail2.dat");
    // Matches neither twin letter for letter, so it is missing when asked as spelt, although the
    // same name is ambiguous to query().
    const dos::Result<dos::Entry> other = dos::queryAsSpelt("Mail2.Dat");
    ASSERT_EQ(::chdir(previous), 0);
    ASSERT_TRUE(either && upper && lower && other);
    EXPECT_EQ(either->found, dos::Found::Ambiguous);
    EXPECT_EQ(upper->found, dos::Found::Exists);
    EXPECT_FALSE(upper->readOnly);
    EXPECT_EQ(lower->found, dos::Found::Exists);
    EXPECT_TRUE(lower->readOnly);
    EXPECT_EQ(other->found, dos::Found::Missing);
}

// Twins in the last component give a successful answer, Found::Ambiguous. Twins further up leave
// no single directory to search in, so the query fails, and the error itself says that the cause
// was ambiguity.
TEST_F(Lookup, AmbiguousDirectoryComponentIsAnError) {
    dostest::makeDir(dir / "Data");
    dostest::makeDir(dir / "DATA");
    const dos::Result<dos::Entry> entry = dos::query(dir / "data\\PLAYER.DAT");
    ASSERT_FALSE(entry.ok());
    EXPECT_TRUE(entry.error().ambiguous());
}

TEST_F(Lookup, EntryTellsTypeSizeIdentityAndReadOnly) {
    ASSERT_EQ(::symlink("player.dat", (dir / "LINK.DAT").c_str()), 0);
    // The target doesn't exist, yet the link must be found: a query describes the link and not
    // what it points to.
    ASSERT_EQ(::symlink("nowhere", (dir / "DANGLING.DAT").c_str()), 0);
    dostest::putFile(dir / "locked.dat", "x");
    // The flag is expected to be set even when the tests run as root, who could write the file all
    // the same.
    ASSERT_EQ(::chmod((dir / "locked.dat").c_str(), 0444), 0);
    struct Case {
        const char* name;
        dos::Type type;
        bool readOnly;
    };
    const Case cases[] = {
        {"PLAYER.DAT", dos::Type::File, false},
        {"LINK.DAT", dos::Type::Symlink, false},
        {"DANGLING.DAT", dos::Type::Symlink, false},
        {"PLTMP", dos::Type::Directory, false},
        {"LOCKED.DAT", dos::Type::File, true},
    };
    for (const Case& c : cases) {
        const dos::Result<dos::Entry> entry = dos::query(dir / c.name);
        ASSERT_TRUE(entry.ok()) << c.name;
        ASSERT_EQ(entry->found, dos::Found::Exists) << c.name;
        EXPECT_EQ(entry->type, c.type) << c.name;
        EXPECT_EQ(entry->readOnly, c.readOnly) << c.name;
        struct stat st {};
        // lstat, like the query, stops at the link. The size of LINK.DAT is therefore the length
        // of its target's name, 10 bytes for "player.dat", and not the 7 bytes of "records".
        ASSERT_EQ(::lstat(entry->path.c_str(), &st), 0);
        EXPECT_EQ(entry->size, static_cast<std::uint64_t>(st.st_size)) << c.name;
        EXPECT_EQ(entry->device, st.st_dev) << c.name;
        EXPECT_EQ(entry->inode, st.st_ino) << c.name;
    }
}

TEST_F(Lookup, SizeBeyondFourGibibytesIsKeptWhole) {
    // 4294967296 + 236 = 4294967532. Cut to 32 bits this would be 236, so a narrow size anywhere
    // on the way shows up as a small, believable number.
    constexpr std::uint64_t kSize = (std::uint64_t{1} << 32) + 236;
    dostest::putFile(dir / "BIG.DAT", "");
    // Growing the file by truncate leaves a hole, so the test doesn't have to write four
    // gibibytes.
    ASSERT_EQ(::truncate((dir / "BIG.DAT").c_str(), static_cast<off_t>(kSize)), 0);
    const dos::Result<dos::Entry> entry = dos::query(dir / "big.dat");
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(entry->size, kSize);
}

}  // namespace
