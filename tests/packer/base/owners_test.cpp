// The owners the packer's new files take, in-process as root: the journal
// and its rewrite the data directory's, the marriage file its old file's or
// the directory's, and a run whose owners can't be set at any of its calls
// loses no player and no mail.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "game_dir.h"
#include "packer/base/names.h"
#include "packer/game/marriage.h"
#include "packer/journal/journal.h"
#include "packer/run.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;

constexpr std::uint32_t kGameUser = 1234;
constexpr std::uint32_t kGameGroup = 5678;

class Owners : public packertest::CaseByCase {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users takes root";
        CaseByCase::SetUp();
    }

    // A fresh game directory that is the game user's.
    void freshGame(const Snapshot& files = {}) {
        freshDirectory(files);
        ASSERT_EQ(::chown(".", kGameUser, kGameGroup), 0);
    }
};

TEST_F(Owners, TheJournalAndItsRewriteAreTheDataDirectorysOwners) {
    freshGame();
    dos::Result<Journal> journal = Journal::begin("RCTP0.$$$", "PLAYER.PAK", {}, "PLAYER.DAT");
    ASSERT_TRUE(journal.ok());
    EXPECT_EQ(ownedOf(kJournalName).owner, kGameUser);
    EXPECT_EQ(ownedOf(kJournalName).group, kGameGroup);
    ASSERT_EQ(::chown(kJournalName, 0, 0), 0);
    ASSERT_TRUE(journal->rewrite().ok());
    EXPECT_EQ(ownedOf(kJournalName).owner, kGameUser) << "the side file put in its place";
    EXPECT_EQ(ownedOf(kJournalName).group, kGameGroup);
    EXPECT_TRUE(journal->remove().ok());
}

TEST_F(Owners, TheMarriageFileKeepsItsOwnersOrTakesTheDirectorys) {
    freshGame({{"MARRAGE.DAT", "4\r\n"}});
    ASSERT_EQ(::chown("MARRAGE.DAT", 4321, 8765), 0);
    ASSERT_EQ(::chmod("MARRAGE.DAT", 0640), 0);
    ASSERT_TRUE(writeMarriageFile(2).ok());
    EXPECT_EQ(ownedOf("MARRAGE.DAT"), (Owned{4321, 8765, 0640}));

    // As a recovery may write it, after it was taken away.
    ASSERT_EQ(::unlink("MARRAGE.DAT"), 0);
    ASSERT_TRUE(writeMarriageFile(2).ok());
    EXPECT_EQ(ownedOf("MARRAGE.DAT").owner, kGameUser);
    EXPECT_EQ(ownedOf("MARRAGE.DAT").group, kGameGroup);
}

// Every read or change of an owner in a run fails in turn: the run stops
// with the players put back, or completes, telling of the mail or marriage
// file it could not write.
TEST_F(Owners, ARunWhoseOwnersCantBeSetLosesNothing) {
    const std::string original = records("LDL");
    // A lone line feed: the mail is copied, not renamed, and the copy takes the owners.
    const Snapshot before = {{"PLAYER.DAT", original}, {"MAIL2.DAT", "two\n"}, {"MARRAGE.DAT", "2"}};
    const Snapshot packed = {
        {"PLAYER.DAT", liveRecord(0) + liveRecord(2)}, {"MAIL1.DAT", "two\r\n"}, {"MARRAGE.DAT", "1\r\n"}};
    freshGame(before);
    faults().reset();
    EXPECT_EQ(packingRun(), 1);
    const std::uint64_t calls = faults().calls(Kind::Own);
    EXPECT_GE(calls, 6u) << "the journal, the player file, the mail and the marriage file";
    for (std::uint64_t n = 1; n <= calls; ++n) {
        freshGame(before);
        faults().reset();
        faults().failNth(Kind::Own, n);
        const int exitCode = packingRun();
        faults().reset();
        const Snapshot after = snapshot();
        if (exitCode == 20) {
            EXPECT_EQ(after, before) << "call " << n;
            continue;
        }
        EXPECT_EQ(exitCode, 1) << "call " << n;
        EXPECT_EQ(after.at("PLAYER.DAT"), packed.at("PLAYER.DAT")) << "call " << n;
        // The mail under its new number, or set aside where no player reads it.
        int copies = 0;
        for (const auto& [name, content] : after) {
            if (content != "two\n" && content != "two\r\n") continue;
            ++copies;
            EXPECT_TRUE(name == "MAIL1.DAT" || name.rfind("DVPACK.OLD/", 0) == 0) << name << ", call " << n;
        }
        EXPECT_EQ(copies, 1) << "call " << n;
        const std::string& marriage = after.at("MARRAGE.DAT");
        EXPECT_TRUE(marriage == "2" || marriage == "1\r\n") << "call " << n;
        // A marriage that kept its old number keeps the journal, for the next run to save it.
        EXPECT_EQ(after.count("DVPACK.JNL"), marriage == "2" ? 1u : 0u) << "call " << n;
    }
}

}  // namespace
