// A run that meets a failure at any call of the file layer: the player and
// marriage files end exactly as they were or exactly packed, and every live
// player's mail under its old or its new number.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/page_view.h"
#include "console/screen.h"
#include "game_dir.h"
#include "packer/run.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::CaseByCase;

const std::string kOriginal = records("LDLDL");
const std::string kPacked = liveRecord(0) + liveRecord(2) + liveRecord(4);
// Mail the text copy leaves as it is, so a move and its undo keep its bytes.
const std::string kMailOf2 = "two\r\n";
const std::string kMailOf4 = "four\r\n";

const Snapshot kBefore = {{"PLAYER.DAT", kOriginal}, {"MAIL2.DAT", kMailOf2}, {"MAIL4.DAT", kMailOf4}, {"MARRAGE.DAT", "4"}};
const Snapshot kAfter = {{"PLAYER.DAT", kPacked}, {"MAIL1.DAT", kMailOf2}, {"MAIL2.DAT", kMailOf4}, {"MARRAGE.DAT", "2\r\n"}};

std::string errorLine(const std::string& number, const std::string& message) {
    return "\xFE ERROR #" + number + ": " + message + "...";
}

class RollBack : public CaseByCase {
protected:
    void freshCase() {
        freshDirectory(kBefore);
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
// the new one once the run completed.
void expectMailOfLivePlayers(const Snapshot& after, int exitCode, const std::string& what) {
    const bool completed = exitCode == 1;
    const auto holds = [&](const char* name, const std::string& bytes) {
        const auto found = after.find(name);
        return found != after.end() && found->second == bytes;
    };
    const bool twoOld = holds("MAIL2.DAT", kMailOf2);
    const bool twoNew = completed && holds("MAIL1.DAT", kMailOf2);
    const bool fourOld = holds("MAIL4.DAT", kMailOf4);
    const bool fourNew = completed && holds("MAIL2.DAT", kMailOf4);
    EXPECT_TRUE(twoOld != twoNew) << what;
    EXPECT_TRUE(fourOld != fourNew) << what;
}

// Every call of each kind made by a run, failed in turn.
TEST_F(RollBack, AFailureAtAnyCallLeavesTheOriginalOrThePackedResult) {
    // A short read of mail is its end, and is copied as such: records are compact's to test.
    const Kind kinds[] = {Kind::Read, Kind::Write, Kind::ShortWrite, Kind::Sync,
                          Kind::Rename, Kind::Replace, Kind::Delete, Kind::Open, Kind::Close};
    for (const Kind kind : kinds) {
        freshCase();
        ASSERT_EQ(run(), 1);
        freshCase();
        (void)packingRun();
        const std::uint64_t calls = faults().calls(kind);
        for (std::uint64_t n = 1; n <= calls; ++n) {
            freshCase();
            faults().failNth(kind, n);
            const int exitCode = run();
            const std::string what = "call " + std::to_string(n) + " of kind " + std::to_string(static_cast<int>(kind));
            Snapshot after = snapshot();
            const bool rolledBack = exitCode != 1;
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
                EXPECT_NE(after["DVPACK.JNL"].find("\ncommit 2 "), std::string::npos) << what;
            }
            EXPECT_EQ(after.count("MARRAGE.NEW"), 0u) << what;
        }
    }
}

TEST_F(RollBack, WhereThePlayersCantBePutBackTheOperatorLearnsWhereTheyAre) {
    struct Case {
        const char* what;
        const char* tmp;  // a directory made in the game directory, or none
        std::function<void()> arm;
        int exitCode;
        std::string line;
        std::string tempPath;
    };
    const Case cases[] = {
        // The first write is the journal's first line.
        {"failure 8", nullptr,
         [] {
             faults().failNth(Kind::ShortWrite, 3);
             faults().failNth(Kind::Replace, 1);
         },
         100, errorLine("0100", "File Write Error"), "RCTP0.$$$"},
        // The opens: the size test, the journal, then the temporary file.
        {"failure 6", nullptr,
         [] {
             faults().failNth(Kind::Open, 3);
             faults().failNth(Kind::Replace, 1);
         },
         40, errorLine("-040", "Unable to open Temp Player Data File"), "RCTP0.$$$"},
        {"failure 7, with codes in the path", "T@1F@`1",
         [] {
             faults().failNth(Kind::Open, 4);
             faults().failNth(Kind::Replace, 1);
         },
         20, errorLine("0020", "Unable to open Player Data File for Writing"), "T@1F@`1\\RCTP0.$$$"},
    };
    for (const Case& c : cases) {
        freshCase();
        std::optional<EnvSetting> tmp;
        if (c.tmp != nullptr) {
            makeDir(c.tmp);
            tmp.emplace("TMP", c.tmp);
        }
        c.arm();
        EXPECT_EQ(run(), c.exitCode) << c.what;
        EXPECT_EQ(page_view::textAt(1, 11, static_cast<int>(c.line.size())), c.line) << c.what;
        const std::string where = errorLine(c.exitCode == 40 ? "-040" : c.exitCode == 20 ? "0020" : "0100",
                                            "Player data is in " + c.tempPath);
        EXPECT_EQ(page_view::textAt(1, 13, static_cast<int>(where.size())), where) << c.what;
        const std::string temp = c.tmp != nullptr ? std::string(c.tmp) + "/RCTP0.$$$" : "RCTP0.$$$";
        EXPECT_EQ(fileBytes(temp), kOriginal) << c.what;
        // Kept, so the next run can finish the undo.
        EXPECT_TRUE(present("DVPACK.JNL")) << c.what;
    }
}

// The players are back first; a mail move that won't go back stays where it
// is, and the journal stays to tell the next run.
TEST_F(RollBack, AMailMoveThatWontGoBackIsLeftToTheJournal) {
    freshCase();
    // Renames: the player file moved aside, then the undo's first move back.
    // Writes: the journal's first line, records 0 and 2, the move's line,
    // the mail's four characters, the line of the move done; then record 4
    // falls short.
    faults().failNth(Kind::ShortWrite, 10);
    faults().failNth(Kind::Rename, 2);
    EXPECT_EQ(run(), 100);
    Snapshot after = snapshot();
    EXPECT_EQ(after["PLAYER.DAT"], kOriginal);
    EXPECT_EQ(after["MAIL1.DAT"], kMailOf2);
    EXPECT_EQ(after["MAIL4.DAT"], kMailOf4);
    EXPECT_EQ(after.count("MAIL2.DAT"), 0u);
    EXPECT_EQ(after.count("DVPACK.JNL"), 1u);
    EXPECT_EQ(page_view::textAt(1, 13, 20), std::string(20, ' '));
}

TEST_F(RollBack, TheDroppedSlotsMailStaysDeleted) {
    freshCase();
    putFile("MAIL1.DAT", "a deleted player's");
    faults().failNth(Kind::ShortWrite, 10);
    EXPECT_EQ(run(), 100);
    EXPECT_EQ(snapshot(), kBefore);
}

TEST_F(RollBack, AMarriageFileThatCantBeReplacedKeepsItsNumber) {
    freshCase();
    faults().failNth(Kind::Replace, 1);
    EXPECT_EQ(run(), 1);
    // The only replace of a completed run is the marriage file's.
    Snapshot expected = kAfter;
    expected["MARRAGE.DAT"] = "4";
    EXPECT_EQ(snapshot(), expected);
    const std::string line = errorLine("0200", "Unable to save updated marrage status");
    EXPECT_EQ(page_view::textAt(1, 11, static_cast<int>(line.size())), line);
}

}  // namespace
