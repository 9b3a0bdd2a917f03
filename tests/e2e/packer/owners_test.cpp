// Who owns the files the real dvpack makes: as root over a game that runs
// as its own user, each new file is that user's again with its old mode;
// as an ordinary user, the modes are kept and one warning says whose the
// files now are.

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "packer/game_dir.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;

constexpr std::uint32_t kGameUser = 1234;
constexpr std::uint32_t kGameGroup = 5678;
constexpr std::uint32_t kMailUser = 4321;
constexpr std::uint32_t kNobody = 65534;

// Slots 1 and 3 dropped: MAIL2.DAT moves to 1, MAIL4.DAT to 2; MARRAGE.DAT
// follows slot 4 to 2. The modes differ from what a umask of 022 makes.
struct Game {
    Owned player, mail2, mail4, marriage;
};

void putGame(const Game& game) {
    putOwned("PLAYER.DAT", records("LDLDL"), game.player);
    putOwned("MAIL2.DAT", "two\r\n", game.mail2);
    putOwned("MAIL4.DAT", "four\r\n", game.mail4);
    putOwned("MARRAGE.DAT", "4\r\n", game.marriage);
}

const char* kPacked = "dvpack: PLAYER.DAT: 5 records, 3 kept, 2 dropped; 2 mail files moved, 0 deleted, 0 set aside; "
                      "MARRAGE.DAT 4 -> 2\n";

class DvpackOwners : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "files of other users take root to make";
        oldMask_ = ::umask(022);
        ASSERT_EQ(::chdir(game_.path().c_str()), 0);
    }
    void TearDown() override {
        if (::geteuid() != 0) return;
        ::umask(oldMask_);
        ASSERT_EQ(::chdir("/"), 0);
    }

    const std::string& dir() const { return game_.path(); }

private:
    TempDir game_;
    mode_t oldMask_ = 022;
};

TEST_F(DvpackOwners, AsRootEachNewFileIsItsOldOwnersWithItsOldMode) {
    const Game game{{kGameUser, kGameGroup, 0664}, {kGameUser, kGameGroup, 0640}, {kMailUser, kGameGroup, 0600},
                    {kGameUser, kGameGroup, 0660}};
    putGame(game);
    const e2e::Outcome outcome = e2e::runDvpack(dir());
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_EQ(outcome.err, e2e::namingDirectory(dir(), kPacked)) << "no word of owners";
    EXPECT_EQ(ownedOf("PLAYER.DAT"), game.player);
    EXPECT_EQ(ownedOf("MAIL1.DAT"), game.mail2);
    EXPECT_EQ(ownedOf("MAIL2.DAT"), game.mail4);
    EXPECT_EQ(ownedOf("MARRAGE.DAT"), game.marriage);
    EXPECT_EQ(snapshot().size(), 4u) << "nothing else left";
}

std::string nameOf(std::uint32_t id, bool user) {
    const char* name = nullptr;
    if (user) {
        if (const passwd* found = ::getpwuid(id)) name = found->pw_name;
    } else if (const group* found = ::getgrgid(id)) {
        name = found->gr_name;
    }
    return (name != nullptr ? std::string(name) + " " : "") + "(" + std::to_string(id) + ")";
}

// The game directory is root's and writable for all; the files are the game
// user's, writable for others so an ordinary user may pack them (a file it
// can't write is read-only to it, as on DOS).
TEST_F(DvpackOwners, AnOrdinaryUserKeepsTheModesAndIsToldWhoseTheFilesAre) {
    ASSERT_EQ(::chmod(dir().c_str(), 0777), 0);
    const Game game{{kGameUser, kGameGroup, 0646}, {kGameUser, kGameGroup, 0606}, {kGameUser, kGameGroup, 0616},
                    {kGameUser, kGameGroup, 0666}};
    putGame(game);
    const std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
                                               "--regid=" + std::to_string(kNobody), "--clear-groups"};
    const e2e::Outcome outcome = e2e::runDvpack(dir(), {}, {}, asNobody);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    const std::string warning = "dvpack: warning: new files belong to user " + nameOf(kNobody, true) + " and group " +
                                nameOf(kNobody, false) +
                                ", not to the owners of the files they replace: only root may keep those\n";
    // Not the files' owner, it can't take a lease to learn whether the game has them open.
    const std::string noLeases = "dvpack: warning: file leases are not available here: a game that opens the files "
                                 "during the run is not detected\n";
    EXPECT_EQ(outcome.err, noLeases + e2e::namingDirectory(dir(), warning + kPacked)) << "once, before the summary";
    const auto nobodys = [](const Owned& old) { return Owned{kNobody, kNobody, old.mode}; };
    EXPECT_EQ(ownedOf("PLAYER.DAT"), nobodys(game.player));
    // Mail already in the text copy's form is renamed: it stays the game's own.
    EXPECT_EQ(ownedOf("MAIL1.DAT"), game.mail2);
    EXPECT_EQ(ownedOf("MAIL2.DAT"), game.mail4);
    EXPECT_EQ(ownedOf("MARRAGE.DAT"), nobodys(game.marriage));
    EXPECT_EQ(snapshot().size(), 4u) << "nothing else left";
}

}  // namespace
