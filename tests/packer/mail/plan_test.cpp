// The plan of the work: which records stay where, and what becomes of each
// mail file, worked out without changing anything.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game_dir.h"
#include "packer/game/mail_form.h"
#include "packer/mail/plan.h"
#include "packer_test.h"

namespace {

using namespace gamedir;
using packertest::CaseByCase;

// One planned mail file, as a test writes it down.
struct Mailed {
    std::int16_t oldSlot;
    // -1 for a dropped slot, whose mail has no number to go to.
    std::int16_t newSlot;
    std::string spelling;
    MailAction action;
    // The defaults fit mail that is held or set aside: it gets no new mail name, so those cases
    // stop after the action.
    bool byRename = false;
    std::string newName = "";

    bool operator==(const Mailed&) const = default;
};

// Without this a failed comparison would print the planned mail as raw bytes.
std::ostream& operator<<(std::ostream& out, const Mailed& m) {
    return out << m.oldSlot << "->" << m.newSlot << " " << m.spelling << " action " << static_cast<int>(m.action)
               << (m.byRename ? " rename " : " copy ") << m.newName;
}

// Spelling and new name are asked of the plan rather than read from the entry. The plan's order is
// kept, so an expected list also fixes the order of the entries.
std::vector<Mailed> mailOf(const WorkPlan& plan) {
    std::vector<Mailed> mail;
    for (const PlannedMail& m : plan.mail) {
        mail.push_back({m.oldSlot, m.newSlot, plan.spelling(m), m.action, m.byRename, plan.newName(m)});
    }
    return mail;
}

class Plan : public CaseByCase {
protected:
    // Builds a directory from the snapshot and plans the work in it. The content "<dir>" stands
    // for a directory and "-> target" for a symbolic link, the same marks snapshot() gives back,
    // so a test can compare the directory with its input afterwards. The case reference doubles as
    // the name of the records file, so it must be among the files.
    dos::Result<WorkPlan> plan(const Snapshot& files, std::optional<std::int32_t> married = std::nullopt,
                               const std::string& caseReference = "PLAYER.DAT") {
        Snapshot plainFiles;
        for (const auto& [name, bytes] : files) {
            // Entries with a mark are left for the second loop; otherwise they would be written as
            // plain files holding the mark. Searching with rfind from position 0 tests for the
            // prefix alone.
            if (bytes != "<dir>" && bytes.rfind("-> ", 0) != 0) plainFiles[name] = bytes;
        }
        freshDirectory(plainFiles);
        for (const auto& [name, bytes] : files) {
            if (bytes == "<dir>") makeDir(name);
            if (bytes.rfind("-> ", 0) == 0) makeSymlink(bytes.substr(3), name);
        }
        // The number of records comes from the file's size, one for each letter of the pattern:
        // six for LDLDDL.
        const std::int64_t records = static_cast<std::int64_t>(fileBytes(caseReference).size() / kRecord);
        return planWork(caseReference, records, married, caseReference);
    }
};

// Live records close up in their old order: those at 0, 2 and 5 become slots 0, 1 and 2, and a
// dropped one becomes -1.
TEST_F(Plan, SlotsFollowTheLiveRecordsAndChangeNothing) {
    const Snapshot files{{"PLAYER.DAT", records("LDLDDL")}, {"MAIL1.DAT", "x\r\n"}, {"MAIL5.DAT", "y\r\n"}};
    const dos::Result<WorkPlan> planned = plan(files);
    ASSERT_TRUE(planned);
    EXPECT_EQ(planned->records, 6);
    EXPECT_EQ(planned->kept, 3);
    EXPECT_EQ(planned->newSlots, (std::vector<std::int16_t>{0, -1, 1, -1, -1, 2}));
    EXPECT_FALSE(planned->refusal);
    EXPECT_EQ(snapshot(), files);
}

TEST_F(Plan, EachMailFileThatLeavesItsNameIsPlannedByItsOldSlot) {
    struct Case {
        const char* what;
        std::string pattern;
        Snapshot mail;
        std::vector<Mailed> expected;
    };
    const std::string inForm = "Dear player,\r\nhello.\r\n";
    // A letter is planned as a rename when the text copy would leave its bytes as they are, and as
    // a copy when it has a lone line feed, a carriage return with no line feed after it, or 1Ah.
    // Entries come in the order of the old slots: in DLLL, MAIL0.DAT is held first, then 1, 2 and
    // 3 each move to the number just freed. Two spellings of one number are both set aside, upper
    // case sorted first.
    const Case cases[] = {
        {"nothing moves", "LLL", {{"MAIL0.DAT", inForm}, {"MAIL2.DAT", inForm}}, {}},
        {"a chain of moves", "DLLL",
         {{"MAIL0.DAT", inForm}, {"MAIL1.DAT", inForm}, {"MAIL2.DAT", inForm}, {"MAIL3.DAT", inForm}},
         {{0, -1, "MAIL0.DAT", MailAction::Hold},
          {1, 0, "MAIL1.DAT", MailAction::Move, true, "MAIL0.DAT"},
          {2, 1, "MAIL2.DAT", MailAction::Move, true, "MAIL1.DAT"},
          {3, 2, "MAIL3.DAT", MailAction::Move, true, "MAIL2.DAT"}}},
        {"a slot that moves without mail", "DL", {}, {}},
        {"a kept slot's mail stays out of it", "LDL", {{"MAIL0.DAT", inForm}, {"MAIL2.DAT", inForm}},
         {{2, 1, "MAIL2.DAT", MailAction::Move, true, "MAIL1.DAT"}}},
        {"lone line feeds are copied", "DL", {{"MAIL1.DAT", "a\nb\n"}}, {{1, 0, "MAIL1.DAT", MailAction::Move, false, "MAIL0.DAT"}}},
        {"a stray carriage return is copied", "DL", {{"MAIL1.DAT", "a\rb\r\n"}},
         {{1, 0, "MAIL1.DAT", MailAction::Move, false, "MAIL0.DAT"}}},
        {"a carriage return at the end is copied", "DL", {{"MAIL1.DAT", "a\r\nb\r"}},
         {{1, 0, "MAIL1.DAT", MailAction::Move, false, "MAIL0.DAT"}}},
        {"1Ah is copied", "DL", {{"MAIL1.DAT", "a\r\n\x1A"}}, {{1, 0, "MAIL1.DAT", MailAction::Move, false, "MAIL0.DAT"}}},
        {"an empty file is renamed", "DL", {{"MAIL1.DAT", ""}}, {{1, 0, "MAIL1.DAT", MailAction::Move, true, "MAIL0.DAT"}}},
        {"found in lower case", "DL", {{"mail1.dat", inForm}}, {{1, 0, "mail1.dat", MailAction::Move, true, "MAIL0.DAT"}}},
        {"found in mixed case", "DL", {{"Mail1.Dat", inForm}}, {{1, 0, "Mail1.Dat", MailAction::Move, true, "MAIL0.DAT"}}},
        {"names that only look like a slot's are nobody's mail", "DL",
         {{"MAIL01.DAT", inForm}, {"MAIL+1.DAT", inForm}, {"MAIL1.DAT.OLD", inForm}, {"XMAIL1.DAT", inForm}}, {}},
        {"case twins are set aside", "DL", {{"MAIL1.DAT", "one"}, {"Mail1.dat", "two"}},
         {{1, 0, "MAIL1.DAT", MailAction::SetAside}, {1, 0, "Mail1.dat", MailAction::SetAside}}},
        {"case twins keep the sorted order of their spellings", "DL", {{"mail1.dat", "one"}, {"MAIL1.DAT", "two"}},
         {{1, 0, "MAIL1.DAT", MailAction::SetAside}, {1, 0, "mail1.dat", MailAction::SetAside}}},
        {"a directory is set aside", "DD", {{"MAIL1.DAT", "<dir>"}}, {{1, -1, "MAIL1.DAT", MailAction::SetAside}}},
    };
    for (const Case& c : cases) {
        // The records are added to the case's mail here, so that one snapshot serves both as the
        // directory's content before planning and as what must be there after it.
        Snapshot files = c.mail;
        files["PLAYER.DAT"] = records(c.pattern);
        const dos::Result<WorkPlan> planned = plan(files);
        ASSERT_TRUE(planned) << c.what;
        EXPECT_EQ(mailOf(*planned), c.expected) << c.what;
        EXPECT_FALSE(planned->refusal) << c.what;
        EXPECT_EQ(snapshot(), files) << c.what;
    }
}

TEST_F(Plan, NewNamesTakeTheCaseStyleAsked) {
    // The case comes from the reference and not from the old letter: in the cases above, mail1.dat
    // beside PLAYER.DAT becomes MAIL0.DAT.
    const dos::Result<WorkPlan> planned =
        plan({{"player.dat", records("DL")}, {"mail1.dat", "x\r\n"}}, std::nullopt, "player.dat");
    ASSERT_TRUE(planned);
    ASSERT_EQ(planned->mail.size(), 1u);
    EXPECT_EQ(planned->newName(planned->mail[0]), "mail0.dat");
}

TEST_F(Plan, WithoutReadingTheMailEveryMoveIsACopy) {
    const Snapshot files{{"PLAYER.DAT", records("DL")}, {"MAIL1.DAT", "x\r\n"}};
    freshDirectory(files);
    // The letter is in form, so planWork would plan a rename. This plan knows nothing of the
    // content and falls back on the copy, which suits either kind of letter.
    const WorkPlan planned = packertest::runsPlan("PLAYER.DAT", 2, std::nullopt, "PLAYER.DAT");
    EXPECT_EQ(mailOf(planned), (std::vector<Mailed>{{1, 0, "MAIL1.DAT", MailAction::Move, false, "MAIL0.DAT"}}));
}

// The reason depends on where the letter was going: a dropped slot's says it can't be deleted,
// while that of a player who stays must not speak of deletion.
TEST_F(Plan, WhatIsSetAsideSaysWhy) {
    const dos::Result<WorkPlan> dropped = plan({{"PLAYER.DAT", records("D")}, {"MAIL0.DAT", "<dir>"}});
    ASSERT_TRUE(dropped);
    ASSERT_EQ(dropped->mail.size(), 1u);
    const std::string droppedWhy = dropped->why(dropped->mail[0]);
    EXPECT_NE(droppedWhy.find("so it can't be deleted"), std::string::npos) << droppedWhy;
    const dos::Result<WorkPlan> moved = plan({{"PLAYER.DAT", records("DL")}, {"MAIL1.DAT", "<dir>"}});
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->mail.size(), 1u);
    const std::string movedWhy = moved->why(moved->mail[0]);
    EXPECT_FALSE(movedWhy.empty());
    EXPECT_EQ(movedWhy.find("deleted"), std::string::npos) << movedWhy;
}

// A letter larger than any the game writes is set aside without a read, as
// the check and the run plan it alike; one of the largest size still moves.
TEST_F(Plan, ALetterLargerThanAnyIsSetAsideUnread) {
    // Both ways of planning, at the limit and one byte over it. At the limit MAIL0.DAT is held and
    // MAIL1.DAT moves; one byte more and both are set aside, while the small MAIL2.DAT moves in
    // all four rounds.
    for (const bool check : {true, false}) {
        for (const std::uint64_t size : {kLargestLetter, kLargestLetter + 1}) {
            freshDirectory({{"PLAYER.DAT", records("DLL")},
                            {"MAIL0.DAT", "w\r\n"},
                            {"MAIL1.DAT", "x\r\n"},
                            {"MAIL2.DAT", "y\r\n"}});
            // The dropped slot's too: it is kept aside, not deleted.
            ASSERT_EQ(::truncate("MAIL0.DAT", static_cast<off_t>(size)), 0);
            // Truncating to a greater length extends the file with zero bytes, so a 16 MiB letter
            // needs no writing.
            ASSERT_EQ(::truncate("MAIL1.DAT", static_cast<off_t>(size)), 0);
            // Reads: the records, then each letter while the check plans: the
            // second read is the large letter's, or, when it is left unread, the next one's.
            if (check) dos::faults().failNth(dos::Kind::Read, 2);
            const dos::Result<WorkPlan> planned =
                check ? planWork("PLAYER.DAT", 3, std::nullopt, "PLAYER.DAT")
                      : dos::Result<WorkPlan>(packertest::runsPlan("PLAYER.DAT", 3, std::nullopt, "PLAYER.DAT"));
            dos::faults().reset();
            ASSERT_TRUE(planned);
            const bool over = size > kLargestLetter;
            const std::string what = std::to_string(size) + (check ? " bytes, the check" : " bytes, the run");
            // The rename flags show which letter the failing read hit. At the limit it is
            // MAIL1.DAT, whose move becomes a copy, while MAIL2.DAT is read and renamed. One byte
            // over, MAIL1.DAT is not read, so the failure falls on MAIL2.DAT and that becomes the
            // copy. The run's plan reads no letter, so its moves are copies either way.
            EXPECT_EQ(mailOf(*planned), (std::vector<Mailed>{{0, -1, "MAIL0.DAT", over ? MailAction::SetAside : MailAction::Hold},
                                                             {1, 0, "MAIL1.DAT", over ? MailAction::SetAside : MailAction::Move,
                                                              false, over ? "" : "MAIL0.DAT"},
                                                             {2, 1, "MAIL2.DAT", MailAction::Move, check && !over, "MAIL1.DAT"}}))
                << what;
            // 16777217 is 16 * 1024 * 1024 + 1. A move that goes ahead has an empty reason.
            EXPECT_EQ(planned->why(planned->mail[1]),
                      over ? "16777217 bytes is more than any letter (16 MiB), so it is set aside unread" : "")
                << what;
        }
    }
}

TEST_F(Plan, TheMarriedSlotFollowsItsRecord) {
    struct Case {
        std::string pattern;
        std::optional<std::int32_t> married;
        std::optional<std::int32_t> expected;
    };
    // The married slot is looked up in the new numbering: DDLDL renumbers to -1, -1, 0, -1, 1, so
    // 4 becomes 1. The large numbers guard against a cut to 16 bits before the range is checked:
    // 65539 would turn into 3 and 65536 into 0, both real slots in LLLL, and the marriage would
    // pass to a stranger. In the same way -70000 would come back as -4464.
    const Case cases[] = {
        {"DLLL", 3, 2},
        {"LL", 0, 0},
        {"LDL", 2, 1},
        {"DDLDL", 4, 1},
        // The married player was dropped: the marriage does not pass to anyone.
        {"LLD", 2, -1},
        {"DDD", 0, -1},
        {"DDD", 2, -1},
        {"LDL", 1, -1},
        // No record has the slot.
        {"LL", 2, -1},
        {"LL", 5, -1},
        {"LLLL", 65539, -1},
        {"LL", 65536, -1},
        {"LLLL", 65536, -1},
        // A negative number goes back as it was.
        {"LL", -7, -7},
        {"LDL", -1, -1},
        {"LDL", -5, -5},
        {"LDL", -70000, -70000},
        {"LL", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const dos::Result<WorkPlan> planned = plan({{"PLAYER.DAT", records(c.pattern)}}, c.married);
        ASSERT_TRUE(planned);
        // The number given is kept beside the new one. No number at all stays nullopt, which is
        // distinct from -1.
        EXPECT_EQ(planned->marriedSlot, c.married);
        EXPECT_EQ(planned->newMarriedSlot, c.expected) << c.pattern;
    }
}

TEST_F(Plan, AReadOnlyFileThatMustLeaveItsNameRefusesTheRun) {
    struct Case {
        const char* what;
        std::string pattern;
        std::string readOnly;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"a dropped slot's", "D", "MAIL0.DAT", "MAIL0.DAT is read-only, so it can't be deleted"},
        {"a moving player's", "DL", "MAIL1.DAT", "MAIL1.DAT is read-only, so it can't be moved"},
        {"a kept player's stays", "L", "MAIL0.DAT", std::nullopt},
    };
    for (const Case& c : cases) {
        freshDirectory({{"PLAYER.DAT", records(c.pattern)}, {c.readOnly, "x"}});
        makeReadOnly(c.readOnly);
        const auto count = static_cast<std::int64_t>(c.pattern.size());
        const dos::Result<WorkPlan> planned = planWork("PLAYER.DAT", count, std::nullopt, "PLAYER.DAT");
        ASSERT_TRUE(planned) << c.what;
        // A refusal is no error: planning succeeds and the plan carries the message, so the
        // assertion above holds for refused cases too.
        EXPECT_EQ(planned->refusal, c.refusal) << c.what;
        // The run's own plan, made without reading the mail, refuses alike.
        const WorkPlan slots = packertest::runsPlan("PLAYER.DAT", count, std::nullopt, "PLAYER.DAT");
        EXPECT_EQ(slots.refusal, c.refusal) << c.what;
    }
}

// A link to a folder is no folder of dvpack's own: mail never goes through it.
TEST_F(Plan, AFolderInTheWayOfSetAsideMailRefusesTheRunOnlyWhenMailLeaves) {
    const TempDir elsewhere;
    // The first is a plain file holding the word "file". The second is a link to a real directory,
    // which a check that follows links would take for a folder.
    for (const std::string& inTheWay : {std::string("file"), "-> " + elsewhere.path()}) {
        const dos::Result<WorkPlan> leaves =
            plan({{"PLAYER.DAT", records("D")}, {"MAIL0.DAT", "x"}, {"DVPACK.OLD", inTheWay}});
        ASSERT_TRUE(leaves) << inTheWay;
        EXPECT_EQ(leaves->refusal, std::optional<std::string>("DVPACK.OLD is no folder that mail can be set aside in"))
            << inTheWay;
        // The same obstacle without MAIL0.DAT: no mail has to leave, so nothing needs the folder
        // and the run may go on.
        const dos::Result<WorkPlan> stays = plan({{"PLAYER.DAT", records("D")}, {"DVPACK.OLD", inTheWay}});
        ASSERT_TRUE(stays) << inTheWay;
        EXPECT_FALSE(stays->refusal) << inTheWay;
    }
    EXPECT_EQ(snapshot(elsewhere.path()), Snapshot{});
}

// The directory is listed once so slots without mail need no lookup each; a
// listing that fails leaves the plan to look each name up, as it finds them.
TEST_F(Plan, MailIsFoundWhetherOrNotTheDirectoryCanBeListed) {
    // The listing fails on the first call alone or on later calls as well. The plan must come out
    // the same in both rounds, down to the lower-case spelling of mail3.dat.
    for (const dos::Repeat repeat : {dos::Repeat::Once, dos::Repeat::FromThen}) {
        const Snapshot files{{"PLAYER.DAT", records("DLDL")}, {"MAIL1.DAT", "x\r\n"}, {"mail3.dat", "y\n"}};
        freshDirectory(files);
        dos::faults().failNth(dos::Kind::List, 1, repeat);
        const dos::Result<WorkPlan> planned = planWork("PLAYER.DAT", 4, std::nullopt, "PLAYER.DAT");
        dos::faults().reset();
        ASSERT_TRUE(planned);
        EXPECT_EQ(mailOf(*planned), (std::vector<Mailed>{{1, 0, "MAIL1.DAT", MailAction::Move, true, "MAIL0.DAT"},
                                                          {3, 1, "mail3.dat", MailAction::Move, false, "MAIL1.DAT"}}));
    }
}

TEST_F(Plan, RecordsThatCantBeReadAreAnError) {
    freshDirectory({{"PLAYER.DAT", records("LL")}});
    // The file holds two records and three are asked for: running short is reported as ENODATA
    // rather than giving a plan of fewer records.
    const dos::Result<WorkPlan> shortFile = planWork("PLAYER.DAT", 3, std::nullopt, "PLAYER.DAT");
    ASSERT_FALSE(shortFile);
    EXPECT_EQ(shortFile.error().err, ENODATA);
    EXPECT_FALSE(planWork("MISSING.DAT", 1, std::nullopt, "PLAYER.DAT"));
}

TEST_F(Plan, TheMailFormTellsTheFileAndItsTextCopyByContent) {
    struct Case {
        std::string bytes;
        bool inForm;
    };
    // The last line may lack its ending, as in "a\r\nb". In "\r\r\n" the first carriage return is
    // followed by another one and not by a line feed, so the file is out of form although it ends
    // in CR LF.
    const Case cases[] = {
        {"", true}, {"a\r\n", true}, {"a\r\nb", true}, {"\r\n\r\n", true},
        {"a\n", false}, {"a\r", false}, {"a\rb\r\n", false}, {"\r\r\n", false}, {"a\x1A", false}, {"\x1A\r\n", false},
    };
    for (const Case& c : cases) {
        freshDirectory({{"MAIL1.DAT", c.bytes}});
        const dos::Result<MailForm> form = lookAtMail("MAIL1.DAT");
        ASSERT_TRUE(form);
        EXPECT_EQ(form->inForm, c.inForm) << c.bytes;
        // The source check is the size and CRC of the file as it lies there; the placed check is
        // the same for what the text copy makes of it. For a letter in form the two agree.
        EXPECT_EQ(form->source, (FileCheck{c.bytes.size(), crc32(c.bytes)})) << c.bytes;
        const std::string copied = asTextCopy(c.bytes);
        EXPECT_EQ(form->placed, (FileCheck{copied.size(), crc32(copied)})) << c.bytes;
    }
}

}  // namespace
