// The record loop on real files in a game directory: records, mail moves,
// the married player's slot, and the failures met on the way.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game_dir.h"
#include "packer/compact.h"
#include "packer/held_files.h"
#include "packer_test.h"
#include "platform/dos/dos.h"
#include "platform/pc/machine.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::held;
using packertest::kStarted;
using packertest::PackerTest;
using packertest::setAside;

constexpr const char* kTemp = "RCTP0.$$$";

class Compact : public PackerTest {
protected:
    // Runs the loop from RCTP0.$$$ (holding recordBytes, as many records as
    // counted says, else all) into a new PLAYER.DAT, with a journal; faults
    // are armed by arm once the streams and the journal are open. A loop that
    // ends well is committed: its held files go.
    CompactResult compact(const std::string& recordBytes, std::optional<std::int32_t> marriedSlot = std::nullopt,
                          const std::string& caseReference = "PLAYER.DAT", const std::function<void()>& arm = {}) {
        putFile(kTemp, recordBytes);
        dos::Result<dos::File> source = dos::openFile(kTemp, dos::OpenMode::ReadBinary);
        dos::Result<dos::File> destination = dos::openFile(caseReference, dos::OpenMode::WriteBinary);
        dos::Result<Journal> begun = Journal::begin(kTemp, {}, caseReference);
        EXPECT_TRUE(source && destination && begun);
        journal = std::move(*begun);
        // The plan is made of the whole records before anything changes, as a run makes it.
        const std::int64_t records = counted.value_or(static_cast<std::int64_t>(recordBytes.size() / kRecord));
        const auto whole = std::min<std::int64_t>(records, static_cast<std::int64_t>(recordBytes.size() / kRecord));
        dos::Result<WorkPlan> plan = planSlots(kTemp, whole, marriedSlot, caseReference);
        EXPECT_TRUE(plan);
        plan->records = records;
        if (arm) arm();
        const std::uint32_t ticksBefore = pc::machine().timing().elapsedTicks();
        RunFolders folders(kStarted, caseReference);
        CompactResult result = compactRecords(*source, *destination, *plan, folders, journal);
        statusTicks = pc::machine().timing().elapsedTicks() - ticksBefore;
        if (!result.recordError) {
            EXPECT_TRUE(dropHeldFiles(journal.contents()).empty());
        }
        (void)source->close();
        (void)destination->close();
        faults().reset();
        EXPECT_TRUE(journal.remove().ok());
        // The temporary file is the run's to delete; it is read, never changed.
        EXPECT_EQ(fileBytes(kTemp), recordBytes);
        EXPECT_EQ(::unlink(kTemp), 0);
        return result;
    }

    std::uint32_t statusTicks = 0;
    std::optional<std::int64_t> counted;
    Journal journal;
};

// Every status message holds the loop two ticks: one "Reading Record" per
// record and one more for the end, one "Writing Record" per live record,
// one "Handling Mail File" per live record that changes slot.
std::uint32_t expectedTicks(const std::string& pattern) {
    std::uint32_t messages = static_cast<std::uint32_t>(pattern.size()) + 1;
    std::size_t newSlot = 0;
    for (std::size_t oldSlot = 0; oldSlot < pattern.size(); ++oldSlot) {
        if (pattern[oldSlot] == 'D') continue;
        messages += oldSlot == newSlot ? 1 : 2;
        ++newSlot;
    }
    return messages * 2;
}

std::string liveRecordsOf(const std::string& pattern) {
    std::string bytes;
    for (std::size_t slot = 0; slot < pattern.size(); ++slot) {
        if (pattern[slot] == 'L') bytes += liveRecord(static_cast<std::uint16_t>(slot));
    }
    return bytes;
}

TEST_F(Compact, LiveRecordsKeepTheirOrderAndMailFollowsItsPlayer) {
    struct Case {
        const char* pattern;
        Snapshot mailBefore;
        Snapshot mailAfter;
    };
    const Case cases[] = {
        {"LLL", {{"MAIL0.DAT", "a\x1A"}, {"MAIL2.DAT", "c\n"}}, {{"MAIL0.DAT", "a\x1A"}, {"MAIL2.DAT", "c\n"}}},
        {"DDD", {{"MAIL0.DAT", "a"}, {"MAIL2.DAT", "c"}, {"MAIL3.DAT", "beyond"}}, {{"MAIL3.DAT", "beyond"}}},
        {"LDL", {{"MAIL1.DAT", "b"}, {"MAIL2.DAT", "c\r\n"}}, {{"MAIL1.DAT", "c\r\n"}}},
        {"LDL", {{"MAIL0.DAT", "keeps\nits\x1A bytes"}}, {{"MAIL0.DAT", "keeps\nits\x1A bytes"}}},
        {"DL", {}, {}},
        {"DLDDLL",
         {{"MAIL0.DAT", "0"}, {"MAIL1.DAT", "1\n"}, {"MAIL3.DAT", "3"}, {"MAIL4.DAT", "4\x1Agone"}, {"MAIL5.DAT", "5"}},
         {{"MAIL0.DAT", "1\r\n"}, {"MAIL1.DAT", "4"}, {"MAIL2.DAT", "5"}}},
        {"L", {}, {}},
        {"D", {{"MAIL0.DAT", "0"}}, {}},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        for (const auto& [name, bytes] : c.mailBefore) putFile(name, bytes);
        const CompactResult result = compact(records(c.pattern));
        EXPECT_FALSE(result.recordError) << c.pattern;
        EXPECT_EQ(result.mailErrorCount, 0) << c.pattern;
        EXPECT_EQ(result.newMarriedSlot, std::nullopt) << c.pattern;
        Snapshot expected = c.mailAfter;
        expected["PLAYER.DAT"] = liveRecordsOf(c.pattern);
        EXPECT_EQ(snapshot(), expected) << c.pattern;
        EXPECT_EQ(statusTicks, expectedTicks(c.pattern)) << c.pattern;
    }
}

TEST_F(Compact, OnlyAllFourMarkerBytesDropARecord) {
    const std::vector<std::vector<std::size_t>> partial = {{0, 1}, {0, 1, 21}, {1, 21, 22}, {0, 21, 22}, {22}};
    std::string bytes;
    for (std::size_t i = 0; i < partial.size(); ++i) bytes += partlyMarkedRecord(static_cast<std::uint16_t>(i), partial[i]);
    const std::string live = bytes;
    bytes += deletedRecord(9);
    compact(bytes);
    EXPECT_EQ(fileBytes("PLAYER.DAT"), live);
}

TEST_F(Compact, TheMarriedPlayersSlotFollowsItsRecordOrNamesNobody) {
    struct Case {
        const char* pattern;
        std::int32_t marriedSlot;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"DLLL", 3, 2},
        {"LL", 0, 0},
        {"LDL", 2, 1},
        {"DDLDL", 4, 1},
        // The married player was dropped: the marriage does not pass to anyone.
        {"LLD", 2, -1},
        {"DDD", 2, -1},
        {"LDL", 1, -1},
        // No record has the slot.
        {"LL", 2, -1},
        {"LL", 5, -1},
        {"LLLL", 65539, -1},
        {"LLLL", 65536, -1},
        // A negative number goes back as it was.
        {"LDL", -1, -1},
        {"LDL", -5, -5},
        {"LDL", -70000, -70000},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        const CompactResult result = compact(records(c.pattern), c.marriedSlot);
        EXPECT_EQ(result.newMarriedSlot, c.expected) << c.pattern << " " << c.marriedSlot;
    }
}

TEST_F(Compact, NewMailTakesTheCaseOfTheDirectory) {
    putFile("mail1.dat", "x");
    compact(records("DL"), std::nullopt, "player.dat");
    EXPECT_EQ(snapshot(), (Snapshot{{"mail0.dat", "x"}, {"player.dat", liveRecord(1)}}));
}

TEST_F(Compact, AWriteThatFallsShortStopsTheLoopAtThatRecord) {
    for (const int k : {1, 2, 4}) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        const CompactResult result = compact(records("LDLLL"), std::nullopt, "PLAYER.DAT",
                                             [k] { faults().failNth(Kind::ShortWrite, static_cast<std::uint64_t>(k)); });
        ASSERT_TRUE(result.recordError) << k;
        EXPECT_EQ(result.recordError->op, dos::Op::Write);
        // The records before it, and half of the one that fell short.
        const std::string before = liveRecordsOf("LDLLL").substr(0, (k - 1) * kRecord);
        const std::string written = fileBytes("PLAYER.DAT");
        EXPECT_EQ(written.substr(0, before.size()), before) << k;
        EXPECT_LT(written.size(), before.size() + kRecord) << k;
    }
}

// A letter already in the copy's form waits under its old name for its one
// rename; one to be copied waits in the held folder.
TEST_F(Compact, AtAStopTheMailOfTheRecordsHandledHasMovedAndTheRestIsHeldOrInPlace) {
    struct Case {
        const char* what;
        const char* end;
        std::uint64_t failingWrite;
        Snapshot after;
    };
    const Case cases[] = {
        // Writes: the lines of the three folders, of the one hold and of the
        // three placements, then records 1 and 3; slot 4's record falls short.
        {"in form", "", 10,
         {{"MAIL0.DAT", "1"}, {"MAIL1.DAT", "3"}, {"MAIL4.DAT", "4"}, {"DVPACK.OLD", "<dir>"}, {setAside(), "<dir>"},
          {held(), "<dir>"}, {held("MAIL0.DAT"), "0"}}},
        // Every letter held first, so four holds, and two writes for each
        // copy after its record.
        {"to be copied", "\n", 17,
         {{"MAIL0.DAT", "1\r\n"}, {"MAIL1.DAT", "3\r\n"}, {"DVPACK.OLD", "<dir>"}, {setAside(), "<dir>"},
          {held(), "<dir>"}, {held("MAIL0.DAT"), "0\n"}, {held("MAIL1.DAT"), "1\n"}, {held("MAIL3.DAT"), "3\n"},
          {held("MAIL4.DAT"), "4\n"}}},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        for (const char* slot : {"0", "1", "3", "4"}) putFile(std::string("MAIL") + slot + ".DAT", slot + std::string(c.end));
        const CompactResult result = compact(records("DLDLL"), std::nullopt, "PLAYER.DAT",
                                             [&] { faults().failNth(Kind::ShortWrite, c.failingWrite); });
        ASSERT_TRUE(result.recordError) << c.what;
        Snapshot after = snapshot();
        EXPECT_EQ(after["PLAYER.DAT"].substr(0, 2 * kRecord), liveRecord(1) + liveRecord(3)) << c.what;
        after.erase("PLAYER.DAT");
        EXPECT_EQ(after, c.after) << c.what;
    }
}

// The loop reads exactly the records counted, then finds the end; the new
// file and its name are on disk before it returns.
TEST_F(Compact, RecordsThatCantBeReadOrPutOnDiskStopTheLoop) {
    struct Case {
        const char* what;
        Kind kind;
        std::uint64_t nth;
        dos::Op op;
        int err;
        std::string name;
    };
    const Case cases[] = {
        {"the first read", Kind::Read, 1, dos::Op::Read, EIO, kTemp},
        {"a read in the middle", Kind::Read, 3, dos::Op::Read, EIO, kTemp},
        {"the read of the last record", Kind::Read, 4, dos::Op::Read, EIO, kTemp},
        {"the read that would find the end", Kind::Read, 5, dos::Op::Read, EIO, kTemp},
        {"the first record short", Kind::ShortRead, 1, dos::Op::Read, ENODATA, kTemp},
        {"a record in the middle short", Kind::ShortRead, 3, dos::Op::Read, ENODATA, kTemp},
        {"the last record short", Kind::ShortRead, 4, dos::Op::Read, ENODATA, kTemp},
    };
    // No mail moves: the first syncs put the new file and its directory on
    // disk, or the whole file system where one sync does.
    const bool oneSync = dos::syncMethodFor("") == dos::SyncMethod::FileSystem;
    const std::vector<Case> syncs =
        oneSync ? std::vector<Case>{{"the file system's sync", Kind::Sync, 1, dos::Op::Sync, EIO, ""}}
                : std::vector<Case>{{"the new file's sync", Kind::Sync, 1, dos::Op::Sync, EIO, "PLAYER.DAT"},
                                    {"its directory's sync", Kind::Sync, 2, dos::Op::Sync, EIO, ""}};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), syncs.begin(), syncs.end());
    for (const Case& c : all) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        const CompactResult result =
            compact(records("LDLL"), std::nullopt, "PLAYER.DAT", [&] { faults().failNth(c.kind, c.nth); });
        ASSERT_TRUE(result.recordError) << c.what;
        EXPECT_EQ(result.recordError->op, c.op) << c.what;
        EXPECT_EQ(result.recordError->err, c.err) << c.what;
        EXPECT_EQ(result.recordError->name, c.name) << c.what;
    }
}

TEST_F(Compact, AFileThatGrewSinceItWasCountedStopsTheLoop) {
    counted = 2;
    const CompactResult result = compact(records("LDL"));
    ASSERT_TRUE(result.recordError);
    EXPECT_EQ(result.recordError->err, EFBIG);
    EXPECT_EQ(result.recordError->name, kTemp);
}

// Mail that can't go where it belongs goes to the run's folder, so no
// number is left holding mail that its next player would read.
TEST_F(Compact, MailThatCantGoWhereItBelongsIsSetAsideAndCounted) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::function<void()> arm;
        Snapshot mailAfter;
    };
    const auto none = [] {};
    const Snapshot folders = {{"DVPACK.OLD", "<dir>"}, {setAside(), "<dir>"}};
    const auto with = [&](Snapshot files) {
        files.insert(folders.begin(), folders.end());
        return files;
    };
    const Case cases[] = {
        // Opens: the mail read where it lies for its form, seven of the three
        // folders made, the held mail read for the copy, then its new file.
        {"the new file won't open", [] { putFile("MAIL2.DAT", "two\n"); }, [] { faults().failNth(Kind::Open, 10); },
         with({{setAside("MAIL2.DAT"), "two\n"}})},
        // Reads: the mail where it lies, for its form, three records, then the mail's bytes.
        {"the copy fails half-way", [] { putFile("MAIL2.DAT", "two\n"); }, [] { faults().failNth(Kind::Read, 7); },
         with({{setAside("MAIL2.DAT"), "two\n"}})},
        // Unreadable where it lies, the mail is held to be copied.
        {"unreadable", [] { putFile("MAIL2.DAT", "two"); },
         [] {
             faults().failNth(Kind::Read, 1);
             faults().failNth(Kind::Read, 2);
         },
         with({{setAside("MAIL2.DAT"), "two"}})},
        // The game may write mail during a run: a file that appears under the
        // new number once the old files left it is not the run's to replace,
        // whether the mail is renamed there (the run's first rename) or copied.
        {"a file appears under the new number", [] { putFile("MAIL2.DAT", "two"); },
         [] { faults().onNth(Kind::Rename, 1, [] { putFile("MAIL1.DAT", "not mine"); }); },
         with({{setAside("MAIL2.DAT"), "two"}, {"MAIL1.DAT", "not mine"}})},
        {"a file appears under the new number of mail to copy", [] { putFile("MAIL2.DAT", "two\n"); },
         [] { faults().onNth(Kind::Open, 8, [] { putFile("MAIL1.DAT", "not mine"); }); },
         with({{setAside("MAIL2.DAT"), "two\n"}, {"MAIL1.DAT", "not mine"}})},
        {"a mail file in two spellings",
         [] {
             putFile("MAIL2.DAT", "two");
             putFile("mail2.dat", "twin");
         },
         none, with({{setAside("MAIL2.DAT"), "two"}, {setAside("mail2.dat"), "twin"}})},
        {"a FIFO", [] { ASSERT_EQ(::mkfifo("MAIL2.DAT", 0644), 0); }, none, with({{setAside("MAIL2.DAT"), "<fifo>"}})},
        {"a dropped slot's mail in two spellings",
         [] {
             putFile("MAIL1.DAT", "one");
             putFile("mail1.dat", "twin");
         },
         none, with({{setAside("MAIL1.DAT"), "one"}, {setAside("mail1.dat"), "twin"}})},
        {"a dropped slot's mail is a symbolic link",
         [] {
             putFile("ELSEWHERE", "kept");
             makeSymlink("ELSEWHERE", "MAIL1.DAT");
         },
         none, with({{"ELSEWHERE", "kept"}, {setAside("MAIL1.DAT"), "-> ELSEWHERE"}})},
        // The dropped slot's directory leaves the number free for the moving mail.
        {"a directory with a file in it where the mail must go",
         [] {
             makeDir("MAIL1.DAT");
             putFile("MAIL1.DAT/LETTER", "kept");
             putFile("MAIL2.DAT", "two");
         },
         none,
         with({{setAside("MAIL1.DAT"), "<dir>"}, {setAside("MAIL1.DAT/LETTER"), "kept"}, {"MAIL1.DAT", "two"}})},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        c.setUp();
        const CompactResult result = compact(records("LDL"), std::nullopt, "PLAYER.DAT", c.arm);
        EXPECT_FALSE(result.recordError) << c.what;
        EXPECT_EQ(result.mailErrorCount, 1) << c.what;
        Snapshot expected = c.mailAfter;
        expected["PLAYER.DAT"] = liveRecordsOf("LDL");
        EXPECT_EQ(snapshot(), expected) << c.what;
    }
}

// The game may delete mail while the run reads it: a letter gone before it
// could be held leaves nothing to copy, and the run goes on.
TEST_F(Compact, ALetterGoneBeforeItIsHeldLeavesNothingToCopy) {
    putFile("MAIL2.DAT", "two\n");
    // The first rename holds the letter, which is to be copied.
    const CompactResult result = compact(records("LDL"), std::nullopt, "PLAYER.DAT", [] {
        faults().onNth(Kind::Rename, 1, [] { ASSERT_EQ(::unlink("MAIL2.DAT"), 0); });
    });
    EXPECT_FALSE(result.recordError);
    EXPECT_EQ(result.mailErrorCount, 0);
    EXPECT_EQ(result.mail.moved, 0u);
    EXPECT_EQ(snapshot(), (Snapshot{{"PLAYER.DAT", liveRecordsOf("LDL")}}));
}

// A read-only file can't leave its number (the run refuses to start over
// one); met in the loop, it stops the loop before anything is copied.
TEST_F(Compact, MailThatCanGoNeitherHomeNorAsideStopsTheLoop) {
    putFile("MAIL1.DAT", "first player's");
    makeReadOnly("MAIL1.DAT");
    putFile("MAIL2.DAT", "second player's");
    const CompactResult result = compact(records("DLL"));
    ASSERT_TRUE(result.recordError);
    EXPECT_EQ(result.recordError->err, EACCES);
    Snapshot after = snapshot();
    after.erase("PLAYER.DAT");
    EXPECT_EQ(after, (Snapshot{{"MAIL1.DAT", "first player's"}, {"MAIL2.DAT", "second player's"}}));
}

}  // namespace
