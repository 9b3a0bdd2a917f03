// The directory index: read once however many names are looked up, kept
// true by this layer's own changes, and re-read when others change things.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/index.h"
#include "scratch.h"

namespace {

using dostest::DosTest;

constexpr int kFiles = 3000;

std::string mailName(int n) { return "mail" + std::to_string(n) + ".dat"; }
std::string upperMailName(int n) { return "MAIL" + std::to_string(n) + ".DAT"; }

std::uint64_t scans() { return dos::detail::directoryIndex().scans(); }

class Index : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        for (int n = 0; n < kFiles; ++n) dostest::putFile(dir / mailName(n), "");
        dostest::makeDir(dir / "sub");
    }

    dos::Entry look(const std::string& name) {
        const dos::Result<dos::Entry> entry = dos::query(dir / name);
        EXPECT_TRUE(entry.ok()) << name;
        return entry.ok() ? *entry : dos::Entry{};
    }
};

TEST_F(Index, LargeDirectoryIsReadOnceForAllItsNames) {
    const std::uint64_t before = scans();
    for (int n = 0; n < kFiles; ++n) {
        const dos::Entry entry = look(upperMailName(n));
        ASSERT_EQ(entry.spelling, mailName(n));
    }
    for (int n = kFiles; n < 2 * kFiles; ++n) ASSERT_FALSE(look(upperMailName(n)).exists());
    // One read for the scratch directory, one for its parent, where the
    // scratch directory itself was looked up.
    EXPECT_LE(scans() - before, 2u);
}

TEST_F(Index, StaysTrueAfterOwnCreatesRenamesAndDeletes) {
    ASSERT_TRUE(look("MAIL0.DAT").exists());
    const std::uint64_t before = scans();

    dos::Result<dos::File> created = dos::openFile(dir / "NEW.DAT", dos::OpenMode::WriteBinary);
    ASSERT_TRUE(created.ok());
    ASSERT_TRUE(created->close().ok());
    ASSERT_TRUE(dos::renameFile(dir / "MAIL1.DAT", dir / "MOVED.DAT").ok());
    ASSERT_TRUE(dos::renameFile(dir / "MAIL2.DAT", dir / "SUB\\MAIL2.DAT").ok());
    ASSERT_TRUE(dos::deleteFile(dir / "MAIL3.DAT").ok());
    ASSERT_TRUE(dos::replaceFile(dir / "MAIL4.DAT", dir / "MAIL5.DAT").ok());
    ASSERT_TRUE(dos::replaceFile(dir / "MAIL6.DAT", dir / "FRESH.DAT").ok());

    struct Case {
        const char* name;
        bool exists;
        const char* spelling;
    };
    const Case cases[] = {
        {"new.dat", true, "NEW.DAT"},     {"MAIL1.DAT", false, "MAIL1.DAT"}, {"moved.dat", true, "MOVED.DAT"},
        {"MAIL2.DAT", false, "MAIL2.DAT"}, {"sub/mail2.dat", true, "MAIL2.DAT"}, {"MAIL3.DAT", false, "MAIL3.DAT"},
        {"MAIL4.DAT", false, "MAIL4.DAT"}, {"MAIL5.DAT", true, "mail5.dat"},  {"MAIL6.DAT", false, "MAIL6.DAT"},
        {"fresh.dat", true, "FRESH.DAT"}, {"MAIL7.DAT", true, "mail7.dat"},
    };
    for (const Case& c : cases) {
        const dos::Entry entry = look(c.name);
        EXPECT_EQ(entry.exists(), c.exists) << c.name;
        EXPECT_EQ(entry.spelling, c.spelling) << c.name;
    }
    // Only the new subdirectory was read: the large one was kept, not re-read.
    EXPECT_LE(scans() - before, 1u);
}

TEST_F(Index, NoticesChangesMadeByOthers) {
    ASSERT_TRUE(look("MAIL0.DAT").exists());
    ASSERT_FALSE(look("OUTSIDE.DAT").exists());

    dostest::putFile(dir / "OUTSIDE.DAT", "");
    ASSERT_EQ(::unlink((dir / mailName(8)).c_str()), 0);
    ASSERT_EQ(std::rename((dir / mailName(9)).c_str(), (dir / "Renamed.dat").c_str()), 0);
    dostest::putFile(dir / "MAIL10.DAT", "");
    // Each of these changed the directory's time; make sure the last one
    // shows even when all fell within one tick of the clock.
    const timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);

    EXPECT_EQ(look("outside.dat").spelling, "OUTSIDE.DAT");
    EXPECT_FALSE(look("MAIL8.DAT").exists());
    EXPECT_FALSE(look("MAIL9.DAT").exists());
    EXPECT_EQ(look("RENAMED.DAT").spelling, "Renamed.dat");
    EXPECT_EQ(look("mail10.dat").found, dos::Found::Ambiguous);
}

// The directory's time is set back to what the index knows, so only the
// check of the entry found (or of the name as given, on a miss) can tell.
TEST_F(Index, EntriesAreCheckedEvenWhenTheDirectoryTimeSaysNothingChanged) {
    ASSERT_TRUE(look("MAIL0.DAT").exists());
    ASSERT_FALSE(look("SUB\\LATE.DAT").exists());
    struct stat known {};
    struct stat knownSub {};
    ASSERT_EQ(::stat(dir.path().c_str(), &known), 0);
    ASSERT_EQ(::stat((dir / "sub").c_str(), &knownSub), 0);

    ASSERT_EQ(::unlink((dir / mailName(0)).c_str()), 0);
    dostest::putFile(dir / "Mail0.Dat", "");
    dostest::putFile(dir / "sub/LATE.DAT", "");
    const timespec times[2] = {{0, UTIME_OMIT}, known.st_mtim};
    const timespec subTimes[2] = {{0, UTIME_OMIT}, knownSub.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "sub").c_str(), subTimes, 0), 0);

    EXPECT_EQ(look("MAIL0.DAT").spelling, "Mail0.Dat");
    EXPECT_EQ(look("SUB\\LATE.DAT").spelling, "LATE.DAT");
}

}  // namespace
