// A run that meets a failure at any call of the file layer: the player and
// marriage files end exactly as they were or exactly packed, and every live
// player's mail under its old or its new number.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/page_view.h"
#include "console/screen.h"
#include "game_dir.h"
#include "packer/game/mail.h"
#include "packer/run.h"
#include "packer/startup.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::CaseByCase;
using packertest::forEachFailedCall;

const std::string kOriginal = records("LDLDL");
const std::string kPacked = liveRecord(0) + liveRecord(2) + liveRecord(4);
// Mail the text copy leaves as it is, so a move and its undo keep its bytes.
const std::string kMailOf2 = "two\r\n";
const std::string kMailOf4 = "four\r\n";

const Snapshot kBefore = {{"PLAYER.DAT", kOriginal}, {"MAIL2.DAT", kMailOf2}, {"MAIL4.DAT", kMailOf4}, {"MARRAGE.DAT", "4"}};
// With the dropped slots' mail too, in bytes a text copy would change.
Snapshot withDroppedMail(Snapshot files) {
    files["MAIL1.DAT"] = "dropped\nlone\rfeeds\x1A";
    files["MAIL3.DAT"] = "dropped too\n";
    return files;
}
const Snapshot kAfter = {{"PLAYER.DAT", kPacked}, {"MAIL1.DAT", kMailOf2}, {"MAIL2.DAT", kMailOf4}, {"MARRAGE.DAT", "2\r\n"}};

std::string errorLine(const std::string& number, const std::string& message) {
    return "\xFE ERROR #" + number + ": " + message + "...";
}

class RollBack : public CaseByCase {
protected:
    void freshCase(const Snapshot& files = kBefore) {
        freshDirectory(files);
        faults().reset();
        resetConsole();
    }

    int run() {
        const int exitCode = packingRun();
        faults().reset();
        return exitCode;
    }
};

// Where a live player's mail may be after a run: under the old number, or
// once the run completed under the new one or set aside in the run's folder;
// in exactly one of these places.
void expectMailOfLivePlayers(const Snapshot& after, int exitCode, const std::string& what) {
    const bool completed = exitCode == 1;
    const Snapshot named = withRunFolder(after);
    const auto holds = [&](const std::string& name, const std::string& bytes) {
        const auto found = named.find(name);
        return found != named.end() && found->second == bytes;
    };
    const auto places = [&](const char* oldName, const char* newName, const std::string& bytes) {
        return int{holds(oldName, bytes)} + int{completed && holds(newName, bytes)} +
               int{completed && holds(std::string("DVPACK.OLD/<run>/") + oldName, bytes)};
    };
    EXPECT_EQ(places("MAIL2.DAT", "MAIL1.DAT", kMailOf2), 1) << what;
    EXPECT_EQ(places("MAIL4.DAT", "MAIL2.DAT", kMailOf4), 1) << what;
}

// Every call of each kind made by a run, failed in turn.
TEST_F(RollBack, AFailureAtAnyCallLeavesTheOriginalOrThePackedResult) {
    // A short read of mail is its end, and is copied as such: records are compact's to test.
    const Kind kinds[] = {Kind::Read, Kind::Write, Kind::ShortWrite, Kind::Sync,
                          Kind::Rename, Kind::Replace, Kind::Delete, Kind::Open, Kind::Close};
    const Snapshot before = withDroppedMail(kBefore);
    for (const Kind kind : kinds) {
        freshCase(before);
        ASSERT_EQ(run(), 1);
        forEachFailedCall(kind, dos::Repeat::Once, [&] { freshCase(before); }, [&](const std::string& what) {
            const int exitCode = run();
            Snapshot after = snapshot();
            const bool rolledBack = exitCode != 1;
            // A roll-back that got to its end puts back every byte.
            if (rolledBack && after.count("DVPACK.JNL") == 0) {
                EXPECT_EQ(after, before) << what;
            }
            EXPECT_EQ(after["PLAYER.DAT"], rolledBack ? kOriginal : kPacked) << what;
            const std::string marriage = after["MARRAGE.DAT"];
            EXPECT_TRUE(marriage == "4" || (!rolledBack && marriage == "2\r\n")) << what << ": " << marriage;
            expectMailOfLivePlayers(after, exitCode, what);
            // Only a temporary file that couldn't be removed stays, whole.
            if (after.count("RCTP0.$$$") != 0) {
                EXPECT_EQ(after["RCTP0.$$$"], kOriginal) << what;
                const std::string line = errorLine("0025", "Unable to remove Temp File");
                EXPECT_EQ(page_view::textAt(1, 11, static_cast<int>(line.size())), line) << what;
            }
            // A journal that couldn't be deleted after a completed run tells the next one to finish it.
            if (after.count("DVPACK.JNL") != 0) {
                EXPECT_FALSE(rolledBack) << what;
                EXPECT_NE(after["DVPACK.JNL"].find("\ncommit v2 "), std::string::npos) << what;
            }
            EXPECT_EQ(after.count("MARRAGE.NEW"), 0u) << what;
        });
    }
}

// A chain of moves (1 to 0, 2 to 1, 3 to 2), letters alike and letters
// copied among them, failing at every call of each kind: a roll-back puts
// back every byte, a completed run has each letter under its player's new
// number or set aside, and no number ever holds another player's letter.
TEST_F(RollBack, AChainOfMovesFailingAtAnyCallNeverGivesAPlayerAnothersMail) {
    const Snapshot before = {{"PLAYER.DAT", records("DLLL")}, {"MAIL0.DAT", "dropped\n"}, {"MAIL1.DAT", "same\r\n"},
                             {"MAIL2.DAT", "two\n"},          {"MAIL3.DAT", "same\r\n"}};
    // Whose each number is after the run: old slot n + 1's, or slot n's own when rolled back.
    const std::vector<std::string> packedMail = {"same\r\n", "two\r\n", "same\r\n"};
    const Kind kinds[] = {Kind::Read, Kind::Write, Kind::Sync, Kind::Rename, Kind::Delete, Kind::Open, Kind::Close};
    for (const Kind kind : kinds) {
        forEachFailedCall(kind, dos::Repeat::Once, [&] { freshCase(before); }, [&](const std::string& what) {
            const int exitCode = run();
            const Snapshot after = snapshot();
            if (after.count("DVPACK.JNL") != 0 && exitCode != 1) return;
            if (exitCode != 1) {
                EXPECT_EQ(after, before) << what;
                return;
            }
            EXPECT_EQ(after.at("PLAYER.DAT"), liveRecord(1) + liveRecord(2) + liveRecord(3)) << what;
            for (std::size_t slot = 0; slot < packedMail.size(); ++slot) {
                const auto found = after.find(mailName(static_cast<std::int16_t>(slot)));
                if (found != after.end()) {
                    EXPECT_EQ(found->second, packedMail[slot]) << what << ", slot " << slot;
                }
            }
            EXPECT_EQ(after.count("MAIL3.DAT"), 0u) << what;
        });
    }
}

// Whatever a failing disk left: the players in the player file or whole in
// the temporary file, each live player's letters under its old or its new
// number or where the manual page says such mail goes, the marriage file with its
// old number or its new one.
void expectNothingLost(Snapshot after, const std::string& what) {
    const bool playersSafe = after["PLAYER.DAT"] == kOriginal || after["PLAYER.DAT"] == kPacked ||
                             after["RCTP0.$$$"] == kOriginal;
    EXPECT_TRUE(playersSafe) << what;
    EXPECT_TRUE(letterKept(after, {kMailOf2}, {"MAIL2.DAT", "MAIL1.DAT"})) << what;
    EXPECT_TRUE(letterKept(after, {kMailOf4}, {"MAIL4.DAT", "MAIL2.DAT"})) << what;
    EXPECT_TRUE(after["MARRAGE.DAT"] == "4" || after["MARRAGE.DAT"] == "2\r\n") << what;
}

// A disk that fails one call, or every call from one on as a dying disk
// does: nothing is lost, and one more clean run leaves exactly what one
// uninterrupted run leaves (and the full copy a 0025 keeps).
TEST_F(RollBack, AFailingDiskLosesNothingAndTheNextRunFinishesTheJob) {
    for (const dos::Repeat repeat : {dos::Repeat::Once, dos::Repeat::FromThen}) {
        forEachFailedCall(Kind::Any, repeat, [&] { freshCase(); }, [&](const std::string& what) {
            (void)run();
            // The manual page's entries for these: mail under its old number, a marriage file that couldn't be read.
            const std::string row11 = page_view::textAt(1, 11, 13);
            const bool leftAsTheManualPageSays = row11 == "\xFE ERROR #-130" || row11 == "\xFE ERROR #0200";
            expectNothingLost(snapshot(), what);
            EXPECT_EQ(packDataDirectory(), 1) << what;
            faults().reset();
            Snapshot again = snapshot();
            if (again.count("RCTP0.$$$") != 0 && again["RCTP0.$$$"] == kOriginal) again.erase("RCTP0.$$$");
            withoutHeldLeftovers(again);
            if (leftAsTheManualPageSays) {
                EXPECT_EQ(again["PLAYER.DAT"], kPacked) << what;
                EXPECT_EQ(again.count("DVPACK.JNL"), 0u) << what;
            } else {
                EXPECT_EQ(again, kAfter) << what;
            }
        });
    }
}

// Whose mail each content is, by the slot the player had before the run.
int ownerOf(const std::string& mail) {
    const Snapshot before = withDroppedMail(kBefore);
    for (const int slot : {1, 2, 3, 4}) {
        if (before.at("MAIL" + std::to_string(slot) + ".DAT") == mail) return slot;
    }
    return -1;
}

// The player file's players, by the slot each had before: the record tells.
std::vector<int> playersIn(const std::string& bytes) {
    std::vector<int> players;
    for (std::size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) {
        players.push_back(static_cast<unsigned char>(bytes[at + 2]) | static_cast<unsigned char>(bytes[at + 3]) << 8);
    }
    return players;
}

// Every call of each kind failing from some point on, as a dying disk does:
// once the next run has finished what this one could not, no mail file
// holds another player's mail.
TEST_F(RollBack, FromAFailingCallOnNoMailFileHoldsAnotherPlayersMail) {
    const Kind kinds[] = {Kind::Read, Kind::Write, Kind::Rename, Kind::Replace,
                          Kind::Delete, Kind::Open, Kind::Close, Kind::Query};
    const Snapshot before = withDroppedMail(kBefore);
    for (const Kind kind : kinds) {
        forEachFailedCall(kind, dos::Repeat::FromThen, [&] { freshCase(before); }, [&](const std::string& what) {
            (void)run();
            // As the program does: an interrupted run is finished or undone first.
            const int next = packDataDirectory();
            faults().reset();
            Snapshot after = snapshot();
            const std::vector<int> players = playersIn(after["PLAYER.DAT"]);
            for (const auto& [name, bytes] : after) {
                if (name.size() != 9 || name.rfind("MAIL", 0) != 0) return;
                const auto slot = static_cast<std::size_t>(name[4] - '0');
                ASSERT_LT(slot, players.size()) << what << ", then " << next << ": " << name << " names nobody";
                EXPECT_EQ(ownerOf(bytes), players[slot]) << what << ", then " << next << ": " << name;
            }
        });
    }
}

// Only an original moved aside, as on a file system without links, can fail to come back.
TEST_F(RollBack, WhereThePlayersCantBePutBackTheOperatorLearnsWhereTheyAre) {
    struct Case {
        const char* what;
        const char* tmp;  // a directory made in the game directory, named to TMP by its absolute path, or none
        std::function<void()> arm;
        int exitCode;
        std::string line;
        std::string tempPath;
    };
    const Case cases[] = {
        // The first write is the journal's first line.
        {"failure 8", nullptr,
         [] {
             packertest::refuseLinks();
             faults().failNth(Kind::ShortWrite, 3);
             faults().failNth(Kind::Replace, 1);
         },
         100, errorLine("0100", "File Write Error"), "RCTP0.$$$"},
        {"failure 7, with codes in the path", "T@1F@`1",
         [] {
             packertest::refuseLinks();
             // One more open than without TMP: its folder's.
             faults().failNth(Kind::Open, 8);
             faults().failNth(Kind::Replace, 1);
         },
         20, errorLine("0020", "Unable to open Player Data File for Writing"), "T@1F@`1/RCTP0.$$$"},
    };
    for (const Case& c : cases) {
        freshCase();
        std::optional<EnvSetting> tmp;
        const std::string here = std::filesystem::current_path().string() + "/";
        if (c.tmp != nullptr) {
            makeDir(c.tmp);
            tmp.emplace("TMP", here + c.tmp);
        }
        c.arm();
        EXPECT_EQ(run(), c.exitCode) << c.what;
        EXPECT_EQ(page_view::textAt(1, 11, static_cast<int>(c.line.size())), c.line) << c.what;
        const std::string where = errorLine(c.exitCode == 40 ? "-040" : c.exitCode == 20 ? "0020" : "0100",
                                            "Player data is in " + (c.tmp != nullptr ? here : "") + c.tempPath);
        EXPECT_EQ(page_view::textAt(1, 13, static_cast<int>(where.size())), where) << c.what;
        const std::string temp = c.tmp != nullptr ? std::string(c.tmp) + "/RCTP0.$$$" : "RCTP0.$$$";
        EXPECT_EQ(fileBytes(temp), kOriginal) << c.what;
        // Kept, so the next run can finish the undo.
        EXPECT_TRUE(present("DVPACK.JNL")) << c.what;
    }
}

// The opens: the size test, the one read of the records, the marriage file
// (its number, then its bytes), the journal, then the original's own, for
// its lease, before it is moved aside: where that fails there is nothing to
// put back.
TEST_F(RollBack, AnOriginalThatWontOpenIsNeverMovedAside) {
    freshCase();
    packertest::refuseLinks();
    faults().failNth(Kind::Open, 6);
    faults().failNth(Kind::Replace, 1);
    EXPECT_EQ(run(), 40);
    const std::string line = errorLine("-040", "Unable to open Temp Player Data File");
    EXPECT_EQ(page_view::textAt(1, 11, static_cast<int>(line.size())), line);
    EXPECT_EQ(fileBytes("PLAYER.DAT"), kOriginal);
    EXPECT_FALSE(present("RCTP0.$$$"));
}

// The players are back first; a mail move that won't go back stays where it
// is, and the journal stays to tell the next run.
TEST_F(RollBack, AMailMoveThatWontGoBackIsLeftToTheJournal) {
    freshCase();
    // Both letters are in form, so each moves in one rename. Renames: the
    // player file moved aside, MAIL2.DAT renamed MAIL1.DAT, then the undo's
    // first move back. Writes: the journal's first line, the lines of the two
    // folders made and of the two placements, records 0 and 2; then record 4
    // falls short.
    faults().failNth(Kind::ShortWrite, 8);
    faults().failNth(Kind::Rename, 3);
    EXPECT_EQ(run(), 100);
    Snapshot after = withRunFolder(snapshot());
    EXPECT_EQ(after["PLAYER.DAT"], kOriginal);
    EXPECT_EQ(after["MAIL1.DAT"], kMailOf2);
    EXPECT_EQ(after["MAIL4.DAT"], kMailOf4);
    EXPECT_EQ(after.count("MAIL2.DAT"), 0u);
    EXPECT_EQ(after.count("DVPACK.JNL"), 1u);
    EXPECT_EQ(page_view::textAt(1, 13, 20), std::string(20, ' '));
}

// Held, not deleted, until the commit: the roll-back puts it back as it was.
TEST_F(RollBack, TheDroppedSlotsMailComesBackByteForByte) {
    freshCase();
    putFile("MAIL1.DAT", "a deleted player's\nwith lone\nline feeds\x1A and more");
    Snapshot before = snapshot();
    // Writes: the journal's first line, the lines of the three folders, of
    // the one hold and of the two placements, records 0 and 2; then record 4.
    faults().failNth(Kind::ShortWrite, 10);
    EXPECT_EQ(run(), 100);
    EXPECT_EQ(snapshot(), before);
}

// The journal stays behind the 0200, so the next run saves the marriage
// before it packs: it never drifts to whoever takes the old slot.
TEST_F(RollBack, AMarriageFileThatCantBeReplacedKeepsItsNumberUntilTheNextRun) {
    freshCase();
    faults().failNth(Kind::Replace, 2);
    EXPECT_EQ(run(), 1);
    // A completed run replaces the player file with the packed one, then the marriage file.
    Snapshot after = snapshot();
    EXPECT_NE(after["DVPACK.JNL"].find("\ncommit v2 "), std::string::npos);
    after.erase("DVPACK.JNL");
    Snapshot expected = kAfter;
    expected["MARRAGE.DAT"] = "4";
    EXPECT_EQ(after, expected);
    const std::string line = errorLine("0200", "Unable to save updated marrage status");
    EXPECT_EQ(page_view::textAt(1, 11, static_cast<int>(line.size())), line);
    EXPECT_EQ(packDataDirectory(), 1);
    EXPECT_EQ(snapshot(), kAfter);
}

// A replace that was made but whose directory sync failed did save it.
TEST_F(RollBack, AMarriageReplacedWithoutItsDirectorySyncIsNo0200) {
    freshCase();
    (void)packingRun();
    // The last syncs of a run are the marriage's directory, the temporary file's deletion, the journal's.
    const std::uint64_t syncs = faults().calls(Kind::Sync);
    freshCase();
    faults().failNth(Kind::Sync, syncs - 2);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(snapshot(), kAfter);
    EXPECT_EQ(page_view::textAt(1, 11, 20), std::string(20, ' '));
}

}  // namespace
