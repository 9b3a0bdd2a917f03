// The game writing a letter while dvpack runs on the real clock: a line
// appended to a moving player's letter, by the number the game read before
// the run, ends with that player's letter whatever the moment: the run put
// back with the letter under its old number, or the run done with the
// letter under its new one; never in another player's letter.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "packer/game_dir.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;

// Slot 1 dropped; slots 2 to 11 move down one. The last slot's letter
// moves at the loop's last record, seconds after the new file is made.
const std::string kPattern = "LD" + std::string(10, 'L');
const std::string kLine = "a line\r\n";

std::string packed() {
    std::string bytes;
    for (std::size_t slot = 0; slot < kPattern.size(); ++slot) {
        if (kPattern[slot] == 'L') bytes += liveRecord(static_cast<std::uint16_t>(slot));
    }
    return bytes;
}

// Polled for, as no run makes it before the plan and the journal.
bool awaitFile(const std::string& path) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    struct stat st {};
    while (::stat(path.c_str(), &st) != 0) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Polled for: the run moving the letter out of its name.
bool awaitGone(const std::string& path) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    struct stat st {};
    while (::lstat(path.c_str(), &st) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The game appends to a letter that is there, as its mail reader does: true
// when it wrote. A letter already moved away is no longer there to write.
bool appendLine(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0) return false;
    const bool wrote = ::write(fd, kLine.data(), kLine.size()) == static_cast<ssize_t>(kLine.size());
    ::close(fd);
    return wrote;
}

// The game's mail to a dropped player, by that player's old number, once
// the run has held that player's letter: the game's mail writer makes the
// file anew, under the number the next player gets. The run is put back, so
// that player never reads it, and the next player's letter is as it was.
TEST(DvpackGameWritesMail, ALineForADroppedPlayerNeverReachesTheNextOne) {
    const TempDir game;
    putFile(game.path() + "/PLAYER.DAT", records(kPattern));
    putFile(game.path() + "/MAIL1.DAT", "one\r\n");
    putFile(game.path() + "/MAIL2.DAT", "two\r\n");
    e2e::Started run(game.path(), {"DVPACK_CLOCK=real"});
    ASSERT_TRUE(awaitFile(game.path() + "/PLAYER.PAK"));
    ASSERT_TRUE(awaitGone(game.path() + "/MAIL1.DAT"));
    const int fd = ::open((game.path() + "/MAIL1.DAT").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, kLine.data(), kLine.size()), static_cast<ssize_t>(kLine.size()));
    ::close(fd);
    const e2e::Outcome outcome = run.finishWithin(std::chrono::seconds(60));
    ASSERT_FALSE(outcome.hung);
    EXPECT_EQ(outcome.exitCode, 100) << outcome.err;
    EXPECT_NE(outcome.err.find("MAIL1.DAT was written to during the run"), std::string::npos) << outcome.err;
    const Snapshot after = snapshot(game.path());
    EXPECT_TRUE(after.count("PLAYER.DAT") == 1 && after.at("PLAYER.DAT") == records(kPattern)) << "not the original players";
    EXPECT_EQ(after.count("MAIL2.DAT") == 1 ? after.at("MAIL2.DAT") : "", "two\r\n");
    EXPECT_EQ(after.count("MAIL1.DAT") == 1 ? after.at("MAIL1.DAT") : "", kLine);
}

TEST(DvpackGameWritesMail, ALineAppendedToAMovingLetterStaysWithItsPlayer) {
    struct Case {
        const char* what;
        std::string letter;
        std::string placed;  // as it is under its new number
    };
    // In the text copy's form the letter moves in one rename at its record;
    // otherwise it is held at once and copied at its record.
    const Case cases[] = {{"a letter renamed at its record", "eleven\r\n", "eleven\r\n"},
                          {"a letter copied at its record", "eleven\n", "eleven\r\n"}};
    for (const Case& c : cases) {
        const TempDir game;
        putFile(game.path() + "/PLAYER.DAT", records(kPattern));
        putFile(game.path() + "/MAIL11.DAT", c.letter);
        e2e::Started run(game.path(), {"DVPACK_CLOCK=real"});
        ASSERT_TRUE(awaitFile(game.path() + "/PLAYER.PAK")) << c.what;
        const bool wrote = appendLine(game.path() + "/MAIL11.DAT");
        const e2e::Outcome outcome = run.finishWithin(std::chrono::seconds(60));
        ASSERT_FALSE(outcome.hung) << c.what;
        const std::string written = wrote ? kLine : "";
        const Snapshot after = snapshot(game.path());
        if (outcome.exitCode == 100) {
            // Named where it lies at the check: the line went into the letter itself.
            EXPECT_NE(outcome.err.find(" was written to during the run; the run is put back so no letter goes to "
                                       "another player"),
                      std::string::npos)
                << c.what << outcome.err;
            EXPECT_EQ(after, (Snapshot{{"PLAYER.DAT", records(kPattern)}, {"MAIL11.DAT", c.letter + written}}))
                << c.what;
            continue;
        }
        // Done: the letter under its new number, with the line where the
        // game wrote it before the letter left its old name.
        ASSERT_EQ(outcome.exitCode, 1) << c.what << outcome.err;
        EXPECT_EQ(after, (Snapshot{{"PLAYER.DAT", packed()}, {"MAIL10.DAT", c.placed + written}})) << c.what;
    }
}

}  // namespace
