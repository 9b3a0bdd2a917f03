// The index of the directory a run has locked: read once for the run, kept
// true by the layer's own changes, checked against the directory's time only,
// and failing safely where others changed the directory unseen.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/index.h"
#include "scratch.h"

namespace {

using dostest::DosTest;

constexpr int kFiles = 500;

std::string mailName(int n) { return "mail" + std::to_string(n) + ".dat"; }
std::string upperMailName(int n) { return "MAIL" + std::to_string(n) + ".DAT"; }

std::uint64_t scans() { return dos::detail::directoryIndex().scans(); }

int errOf(const dos::Status& status) { return status ? 0 : status.error().err; }
template <typename T>
int errOf(const dos::Result<T>& result) {
    return result ? 0 : result.error().err;
}

// Until the clock file times are stamped with has moved on.
void waitForNextTick() {
    timespec start{};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
    do {
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

// In the scratch directory, the current one and locked, as a run's data directory is.
class LockedIndex : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        for (int n = 0; n < kFiles; ++n) dostest::putFile(dir / mailName(n), "mail " + std::to_string(n));
        dostest::putFile(dir / "TWIN.DAT", "upper");
        dostest::putFile(dir / "twin.dat", "lower");
        dostest::makeDir(dir / "sub");
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        oldDir_ = cwd;
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        lock();
    }
    void TearDown() override {
        lock_.reset();
        ASSERT_EQ(::chdir(oldDir_.c_str()), 0);
        DosTest::TearDown();
    }

    void lock() {
        dos::Result<dos::DirectoryLock> taken = dos::lockDirectory(".", false);
        ASSERT_TRUE(taken.ok());
        lock_ = std::move(*taken);
    }

    dos::Entry look(const std::string& name) {
        const dos::Result<dos::Entry> entry = dos::query(name);
        EXPECT_TRUE(entry.ok()) << name;
        return entry.ok() ? *entry : dos::Entry{};
    }

    // A change made by others that leaves the directory's time as the index
    // last took it, as one in the same tick of the clock does.
    void behindTheBack(const std::function<void()>& change) {
        (void)look("MAIL0.DAT");
        struct stat known {};
        ASSERT_EQ(::stat(".", &known), 0);
        change();
        const timespec times[2] = {{0, UTIME_OMIT}, known.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, ".", times, 0), 0);
    }

    std::optional<dos::DirectoryLock> lock_;

private:
    std::string oldDir_;
};

TEST_F(LockedIndex, IsReadOnceForTheRunAndAfreshForTheNext) {
    const std::uint64_t before = scans();
    for (int n = 0; n < kFiles; ++n) ASSERT_EQ(look(upperMailName(n)).spelling, mailName(n));
    for (int n = kFiles; n < 2 * kFiles; ++n) ASSERT_FALSE(look(upperMailName(n)).exists());

    dos::Result<dos::File> created = dos::openFile("NEW.DAT", dos::OpenMode::WriteBinary);
    ASSERT_TRUE(created.ok());
    ASSERT_TRUE(created->close().ok());
    ASSERT_TRUE(dos::renameFile("MAIL1.DAT", "MOVED.DAT").ok());
    ASSERT_TRUE(dos::deleteFile("MAIL3.DAT").ok());
    ASSERT_TRUE(dos::replaceFile("MAIL4.DAT", "MAIL5.DAT").ok());
    ASSERT_TRUE(dos::replaceFile("MAIL6.DAT", "FRESH.DAT").ok());
    ASSERT_TRUE(dos::makeFolder(nullptr, "HELD").ok());
    struct Case {
        const char* name;
        dos::Found found;
        const char* spelling;
    };
    const Case cases[] = {
        {"new.dat", dos::Found::Exists, "NEW.DAT"},     {"MAIL1.DAT", dos::Found::Missing, "MAIL1.DAT"},
        {"moved.dat", dos::Found::Exists, "MOVED.DAT"}, {"MAIL3.DAT", dos::Found::Missing, "MAIL3.DAT"},
        {"MAIL4.DAT", dos::Found::Missing, "MAIL4.DAT"}, {"MAIL5.DAT", dos::Found::Exists, "mail5.dat"},
        {"MAIL6.DAT", dos::Found::Missing, "MAIL6.DAT"}, {"fresh.dat", dos::Found::Exists, "FRESH.DAT"},
        {"held", dos::Found::Exists, "HELD"},           {"Twin.Dat", dos::Found::Ambiguous, "Twin.Dat"},
    };
    for (const Case& c : cases) {
        const dos::Entry entry = look(c.name);
        EXPECT_EQ(entry.found, c.found) << c.name;
        EXPECT_EQ(entry.spelling, c.spelling) << c.name;
    }
    EXPECT_EQ(dostest::fileBytes(dir / "mail5.dat"), "mail 4");
    EXPECT_EQ(scans(), before + 1);

    // The next run's index is its own: what this one knew is not taken over.
    lock_.reset();
    dostest::putFile(dir / "LATER.DAT", "");
    lock();
    EXPECT_EQ(look("later.dat").spelling, "LATER.DAT");
    EXPECT_EQ(scans(), before + 2);
}

TEST_F(LockedIndex, OthersChangesShowOnceTheClockHasTicked) {
    (void)look("MAIL0.DAT");
    dostest::putFile(dir / "OUTSIDE.DAT", "");
    dostest::putFile(dir / "MAIL10.DAT", "");
    ASSERT_EQ(std::rename((dir / mailName(9)).c_str(), (dir / "Renamed.dat").c_str()), 0);
    const timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, ".", times, 0), 0);
    waitForNextTick();

    EXPECT_EQ(look("outside.dat").spelling, "OUTSIDE.DAT");
    EXPECT_EQ(look("mail10.dat").found, dos::Found::Ambiguous);
    EXPECT_FALSE(look("MAIL9.DAT").exists());
    EXPECT_EQ(look("RENAMED.DAT").spelling, "Renamed.dat");
}

// A name the index doesn't know of is taken only as free: every create is
// exclusive and every move never replaces, so the file others made stays as
// it is, and the failure has the directory read again.
TEST_F(LockedIndex, AFileMadeUnseenIsNeverOverwritten) {
    dos::Result<dos::Folder> folder = dos::openFolder(nullptr, "sub");
    ASSERT_TRUE(folder.ok());
    struct Case {
        const char* what;
        std::function<int()> change;
        int err;
        bool readOnly;  // the file others made
    };
    const Case cases[] = {
        {"write", [] { return errOf(dos::openFile("LATE.DAT", dos::OpenMode::WriteBinary)); }, EEXIST, false},
        {"append", [] { return errOf(dos::openFile("LATE.DAT", dos::OpenMode::AppendBinary)); }, EEXIST, false},
        {"text", [] { return errOf(dos::openFile("LATE.DAT", dos::OpenMode::WriteText)); }, EEXIST, false},
        {"rename", [] { return errOf(dos::renameFile("MAIL1.DAT", "LATE.DAT")); }, EEXIST, false},
        {"folder", [] { return errOf(dos::makeFolder(nullptr, "LATE.DAT")); }, EEXIST, false},
        {"move out", [&] { return errOf(dos::moveOutOfFolder(*folder, "HELD.DAT", "LATE.DAT")); }, EEXIST, false},
        {"replace", [] { return errOf(dos::replaceFile("MAIL2.DAT", "LATE.DAT")); }, EACCES, true},
    };
    for (const Case& c : cases) {
        dostest::putFile(dir / "sub/HELD.DAT", "held");
        behindTheBack([&] {
            dostest::putFile(dir / "LATE.DAT", "theirs");
            if (c.readOnly) {
                ASSERT_EQ(::chmod((dir / "LATE.DAT").c_str(), 0444), 0);
            }
        });
        EXPECT_EQ(c.change(), c.err) << c.what;
        EXPECT_EQ(dostest::fileBytes(dir / "LATE.DAT"), "theirs") << c.what;
        EXPECT_EQ(dostest::namesIn(dir / "sub"), std::vector<std::string>{"HELD.DAT"}) << c.what;
        EXPECT_EQ(look("late.dat").spelling, "LATE.DAT") << c.what;
        ASSERT_EQ(::chmod((dir / "LATE.DAT").c_str(), 0644), 0);
        ASSERT_TRUE(dos::deleteFile("LATE.DAT").ok()) << c.what;
    }
    EXPECT_EQ(dostest::fileBytes(dir / "mail1.dat"), "mail 1");
    EXPECT_EQ(dostest::fileBytes(dir / "mail2.dat"), "mail 2");
}

// A name the index still holds after others removed it: what is done to it
// fails, and nothing else is touched.
TEST_F(LockedIndex, AFileRemovedUnseenFailsWhatIsDoneToIt) {
    struct Case {
        const char* what;
        const char* gone;  // removed behind the layer's back
        std::function<int()> change;
        int err;
    };
    const Case cases[] = {
        {"read", "mail5.dat", [] { return errOf(dos::openFile("MAIL5.DAT", dos::OpenMode::ReadBinary)); }, ENOENT},
        {"delete", "mail5.dat", [] { return errOf(dos::deleteFile("MAIL5.DAT")); }, ENOENT},
        {"rename", "mail5.dat", [] { return errOf(dos::renameFile("MAIL5.DAT", "NEW.DAT")); }, ENOENT},
        {"replace", "mail5.dat", [] { return errOf(dos::replaceFile("MAIL5.DAT", "MAIL6.DAT")); }, ENOENT},
        // One of two case twins gone: the name stays ambiguous until the
        // directory is read again, and neither spelling is touched.
        {"delete a twin", "twin.dat", [] { return errOf(dos::deleteFile("Twin.Dat")); }, dos::kAmbiguous},
        {"rename a twin", "twin.dat", [] { return errOf(dos::renameFile("Twin.Dat", "NEW.DAT")); }, dos::kAmbiguous},
    };
    for (const Case& c : cases) {
        const std::string kept = dostest::fileBytes(dir / c.gone);
        behindTheBack([&] { ASSERT_EQ(::unlink((dir / c.gone).c_str()), 0); });
        EXPECT_EQ(c.change(), c.err) << c.what;
        EXPECT_FALSE(dostest::present(dir / "NEW.DAT")) << c.what;
        EXPECT_EQ(dostest::fileBytes(dir / "mail6.dat"), "mail 6") << c.what;
        EXPECT_EQ(dostest::fileBytes(dir / "TWIN.DAT"), "upper") << c.what;
        // Put back for the next case, a run of its own.
        lock_.reset();
        dostest::putFile(dir / c.gone, kept);
        lock();
    }
    behindTheBack([&] { ASSERT_EQ(::unlink((dir / "mail5.dat").c_str()), 0); });
    EXPECT_EQ(look("MAIL5.DAT").found, dos::Found::Missing);
}

// Twins made before the run are one ambiguous name to it, each spelling
// still itself when asked as spelt.
TEST_F(LockedIndex, CaseTwinsStayAmbiguous) {
    EXPECT_EQ(look("twin.DAT").found, dos::Found::Ambiguous);
    EXPECT_EQ(errOf(dos::openFile("TWIN.DAT", dos::OpenMode::ReadBinary)), dos::kAmbiguous);
    EXPECT_EQ(errOf(dos::replaceFile("MAIL1.DAT", "Twin.dat")), dos::kAmbiguous);
    const dos::Result<dos::Entry> lower = dos::queryAsSpelt("twin.dat");
    ASSERT_TRUE(lower.ok());
    EXPECT_EQ(lower->found, dos::Found::Exists);
}

// Only a lock on the current directory binds the index of it: with another
// directory locked, the current one's entries are still checked on disk.
TEST_F(LockedIndex, ALockElsewhereLeavesTheCurrentDirectoryChecked) {
    lock_.reset();
    const dos::Result<dos::DirectoryLock> other = dos::lockDirectory("sub", false);
    ASSERT_TRUE(other.ok());
    behindTheBack([&] { dostest::putFile(dir / "LATE.DAT", ""); });
    EXPECT_EQ(look("LATE.DAT").found, dos::Found::Exists);
    EXPECT_EQ(look("MAIL7.DAT").spelling, "mail7.dat");
}

}  // namespace
