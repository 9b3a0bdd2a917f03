// The real dvpack, paced on the real clock, while a game of the test's own
// opens "PLAYER.DAT" by name at a moment of the run, reads it whole and
// writes its first record: what it read is the original or the packed file
// byte for byte, its acknowledged write is in the final PLAYER.DAT, and its
// open waited for the run only briefly, never the kernel's break time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <string>
#include <vector>

#include "packer/game_dir.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;
using Clock = std::chrono::steady_clock;

const std::string kOriginal = records("LDLDLDLDLL");
const std::string kPacked = liveRecord(0) + liveRecord(2) + liveRecord(4) + liveRecord(6) + liveRecord(8) + liveRecord(9);
const std::string kGameRecord(kRecord, 'G');
const std::vector<std::string> kPaced = {"DVPACK_CLOCK=real", "DVPACK_DISPLAY=headless"};
// Well short of the 45 s a lease holder is given before the kernel lets the opener in.
constexpr auto kPromptly = std::chrono::seconds(15);

// When the game opens the file, told by what the run left on disk: the
// journal begun, the packed file being written, the commit journaled.
enum class Moment { JournalBegun, PackedBeingWritten, Committed };

bool fileHolds(const char* name, const char* text) {
    const int fd = ::open(name, O_RDONLY);
    if (fd < 0) return false;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    return got > 0 && std::string(buffer, static_cast<std::size_t>(got)).find(text) != std::string::npos;
}

bool reached(Moment moment) {
    struct stat st {};
    switch (moment) {
    case Moment::JournalBegun: return ::stat("DVPACK.JNL", &st) == 0;
    case Moment::PackedBeingWritten: return ::stat("PLAYER.PAK", &st) == 0;
    case Moment::Committed: return fileHolds("DVPACK.JNL", "\ncommit ");
    }
    return false;
}

// What the game saw: the bytes it read, whether its write was acknowledged
// (written and synced), and how long its open waited.
struct Seen {
    bool opened = false;
    bool written = false;
    std::string read;
    Clock::duration openWait{};
};

// A child that waits for the moment (ten seconds at most), then does as a
// game would with the file it opened, and reports through a pipe.
class Game {
public:
    Game(Moment moment, int flags) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            play(moment, flags, fds[1]);
        }
        ::close(fds[1]);
        report_ = fds[0];
    }
    ~Game() {
        if (report_ >= 0) ::close(report_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }

    Seen seen() {
        std::string bytes;
        char buffer[4096];
        for (ssize_t got; (got = ::read(report_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
        ::waitpid(std::exchange(pid_, -1), nullptr, 0);
        Seen seen;
        if (bytes.size() < 2 + sizeof(std::int64_t)) return seen;
        seen.opened = bytes[0] == '1';
        seen.written = bytes[1] == '1';
        std::int64_t waited = 0;
        bytes.copy(reinterpret_cast<char*>(&waited), sizeof waited, 2);
        seen.openWait = std::chrono::nanoseconds(waited);
        seen.read = bytes.substr(2 + sizeof waited);
        return seen;
    }

private:
    [[noreturn]] static void play(Moment moment, int flags, int report) {
        for (int i = 0; i < 10000 && !reached(moment); ++i) ::usleep(1000);
        const Clock::time_point asked = Clock::now();
        const int fd = ::open("PLAYER.DAT", flags);
        const std::int64_t waited = std::chrono::nanoseconds(Clock::now() - asked).count();
        std::string read;
        char buffer[4096];
        for (ssize_t got; fd >= 0 && (got = ::pread(fd, buffer, sizeof buffer, read.size())) > 0;) read.append(buffer, got);
        bool written = false;
        if (fd >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
            written = ::pwrite(fd, kGameRecord.data(), kRecord, 0) == static_cast<ssize_t>(kRecord) && ::fsync(fd) == 0;
        }
        std::string out = std::string(fd >= 0 ? "1" : "0") + (written ? "1" : "0");
        out.append(reinterpret_cast<const char*>(&waited), sizeof waited);
        out += read;
        (void)!::write(report, out.data(), out.size());
        _exit(0);
    }

    int pid_ = -1;
    int report_ = -1;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Leases : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        putFile("PLAYER.DAT", kOriginal);
        putFile("MARRAGE.DAT", "4\r\n");
    }
    void TearDown() override { ASSERT_EQ(::chdir("/"), 0); }

    TempDir game;
};

TEST_F(Leases, AGameOpeningThePlayerFileDuringTheRunLosesNothing) {
    struct Case {
        const char* what;
        Moment moment;
        int flags;
        int exitCode;
        const std::string& read;  // what the game finds
        const char* told;         // on standard error
    };
    const std::string opened = "PLAYER.DAT was opened by another process during the run; the run is put back";
    const Case cases[] = {
        // Let in before the lease, the game's write is found by the lease refused or by the checksum.
        {"as the journal begins, writing", Moment::JournalBegun, O_RDWR, 100, kOriginal, ""},
        {"in the record loop, writing", Moment::PackedBeingWritten, O_RDWR, 100, kOriginal, opened.c_str()},
        {"in the record loop, only reading", Moment::PackedBeingWritten, O_RDONLY, 100, kOriginal, opened.c_str()},
        {"once committed, writing", Moment::Committed, O_RDWR, 1, kPacked, ""},
    };
    for (const Case& c : cases) {
        putFile("PLAYER.DAT", kOriginal);
        putFile("MARRAGE.DAT", "4\r\n");
        Game player(c.moment, c.flags);
        const e2e::Outcome outcome = e2e::runDvpack(game.path(), kPaced);
        const Seen seen = player.seen();
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << "\n" << outcome.err;
        EXPECT_TRUE(contains(outcome.err, c.told)) << c.what << "\n" << outcome.err;
        ASSERT_TRUE(seen.opened) << c.what;
        EXPECT_LT(seen.openWait, kPromptly) << c.what;
        EXPECT_TRUE(seen.read == c.read) << c.what << ": the game read " << seen.read.size() << " bytes";
        std::string expected = c.read;
        if ((c.flags & O_ACCMODE) != O_RDONLY) {
            ASSERT_TRUE(seen.written) << c.what;
            expected.replace(0, kRecord, kGameRecord);
        }
        EXPECT_TRUE(fileBytes("PLAYER.DAT") == expected) << c.what << ": the final PLAYER.DAT";
        EXPECT_FALSE(present("PLAYER.PAK")) << c.what;
        EXPECT_FALSE(present("DVPACK.JNL")) << c.what;
        EXPECT_FALSE(present("RCTP0.$$$")) << c.what;
    }
}

// Another user's files, which a run without CAP_LEASE can't lease: the run
// goes on, packs, and says once what goes undetected.
TEST_F(Leases, WhereTheFilesCantBeLeasedTheRunGoesOnAndSaysSoOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run dvpack as another user";
    ASSERT_EQ(::chmod(game.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod("PLAYER.DAT", 0666), 0);
    ASSERT_EQ(::chmod("MARRAGE.DAT", 0666), 0);
    const e2e::Outcome outcome =
        e2e::runDvpack(game.path(), {}, {}, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    const std::string line = "dvpack: warning: file leases are not available here: a game that opens the files "
                             "during the run is not detected\n";
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, line)) << outcome.err;
    EXPECT_EQ(outcome.err.find(line), outcome.err.rfind(line)) << "once a run";
    EXPECT_TRUE(fileBytes("PLAYER.DAT") == kPacked);
}

}  // namespace
