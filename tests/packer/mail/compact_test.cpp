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

#include "captured_stderr.h"
#include "game_dir.h"
#include "packer/game/mail_form.h"
#include "packer/mail/compact.h"
#include "packer/recovery/held_files.h"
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
using packertest::takenDiagnostics;

constexpr const char* kTemp = "RCTP0.$$$";

class Compact : public PackerTest {
protected:
    // Runs the loop from RCTP0.$$$ (holding recordBytes, as many records as
    // counted says, else all) into a new PLAYER.DAT, with a journal; faults
    // are armed by arm once the streams and the journal are open. A loop that
    // ends well is committed, its held files gone, unless commitAfter is off.
    CompactResult compact(const std::string& recordBytes, const std::string& caseReference = "PLAYER.DAT",
                          const std::function<void()>& arm = {}) {
        putFile(kTemp, recordBytes);
        dos::Result<dos::File> source = dos::openFile(kTemp, dos::OpenMode::ReadBinary);
        dos::Result<dos::File> destination = dos::openFile(caseReference, dos::OpenMode::WriteBinary);
        dos::Result<Journal> begun = Journal::begin(kTemp, "PLAYER.PAK", {}, caseReference);
        EXPECT_TRUE(source && destination && begun);
        journal = std::move(*begun);
        // The plan is made of the whole records before anything changes, as a run makes it.
        const std::int64_t records = counted.value_or(static_cast<std::int64_t>(recordBytes.size() / kRecord));
        const auto whole = std::min<std::int64_t>(records, static_cast<std::int64_t>(recordBytes.size() / kRecord));
        WorkPlan plan = packertest::runsPlan(kTemp, whole, std::nullopt, caseReference);
        plan.records = records;
        if (arm) arm();
        const std::uint32_t ticksBefore = pc::machine().timing().elapsedTicks();
        RunFolders folders(kStarted, caseReference);
        CompactResult result = compactRecords(*source, *destination, plan, folders, journal);
        statusTicks = pc::machine().timing().elapsedTicks() - ticksBefore;
        if (!result.recordError && commitAfter) {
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
    bool commitAfter = true;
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

// By a rename or by the text copy, whatever the case the old file was found in.
TEST_F(Compact, NewMailTakesTheCaseOfTheDirectory) {
    struct Case {
        const char* playerName;
        const char* found;
        std::string bytes;
        Snapshot mailAfter;
    };
    const Case cases[] = {
        {"player.dat", "mail1.dat", "x", {{"mail0.dat", "x"}}},
        {"player.dat", "MAIL1.DAT", "x\n", {{"mail0.dat", "x\r\n"}}},
        {"Player.Dat", "MAIL1.DAT", "y", {{"MAIL0.DAT", "y"}}},
        {"PLAYER.DAT", "mail1.dat", "y\n", {{"MAIL0.DAT", "y\r\n"}}},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        putFile(c.found, c.bytes);
        compact(records("DL"), c.playerName);
        Snapshot expected = c.mailAfter;
        expected[c.playerName] = liveRecord(1);
        EXPECT_EQ(snapshot(), expected) << c.playerName << " " << c.found;
    }
}

TEST_F(Compact, AWriteThatFallsShortStopsTheLoopAtThatRecord) {
    for (const int k : {1, 2, 4}) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        const CompactResult result = compact(
            records("LDLLL"), "PLAYER.DAT", [k] { faults().failNth(Kind::ShortWrite, static_cast<std::uint64_t>(k)); });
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
        // Every letter held first, so four holds; then the copy folder's line
        // and each copy written whole in it before the placements. The copy
        // of slot 4 waits there for its record.
        {"to be copied", "\n", 23,
         {{"MAIL0.DAT", "1\r\n"}, {"MAIL1.DAT", "3\r\n"}, {"DVPACK.OLD", "<dir>"}, {setAside(), "<dir>"},
          {held(), "<dir>"}, {held("MAIL0.DAT"), "0\n"}, {held("MAIL1.DAT"), "1\n"}, {held("MAIL3.DAT"), "3\n"},
          {held("MAIL4.DAT"), "4\n"}, {setAside("COPY"), "<dir>"}, {setAside("COPY/MAIL2.DAT"), "4\r\n"}}},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        for (const char* slot : {"0", "1", "3", "4"}) putFile(std::string("MAIL") + slot + ".DAT", slot + std::string(c.end));
        const CompactResult result =
            compact(records("DLDLL"), "PLAYER.DAT", [&] { faults().failNth(Kind::ShortWrite, c.failingWrite); });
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
        const CompactResult result = compact(records("LDLL"), "PLAYER.DAT", [&] { faults().failNth(c.kind, c.nth); });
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
        // folders made, the copy folder, the held mail read for the copy, then its new file.
        {"the new file won't open", [] { putFile("MAIL2.DAT", "two\n"); }, [] { faults().failNth(Kind::Open, 11); },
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
        {"a symbolic link",
         [] {
             putFile("ELSEWHERE", "kept");
             makeSymlink("ELSEWHERE", "MAIL2.DAT");
         },
         none, with({{"ELSEWHERE", "kept"}, {setAside("MAIL2.DAT"), "-> ELSEWHERE"}})},
        {"a directory",
         [] {
             makeDir("MAIL2.DAT");
             putFile("MAIL2.DAT/LETTER", "kept");
         },
         none, with({{setAside("MAIL2.DAT"), "<dir>"}, {setAside("MAIL2.DAT/LETTER"), "kept"}})},
        {"a dropped slot's mail is a FIFO", [] { ASSERT_EQ(::mkfifo("MAIL1.DAT", 0644), 0); }, none,
         with({{setAside("MAIL1.DAT"), "<fifo>"}})},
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
        const CompactResult result = compact(records("LDL"), "PLAYER.DAT", c.arm);
        EXPECT_FALSE(result.recordError) << c.what;
        EXPECT_EQ(result.mailErrorCount, 1) << c.what;
        Snapshot expected = c.mailAfter;
        expected["PLAYER.DAT"] = liveRecordsOf("LDL");
        EXPECT_EQ(snapshot(), expected) << c.what;
    }
}

// A letter larger than any the game writes goes aside as it is, by a rename,
// named on standard error; one of the largest size moves as usual. Sparse,
// so neither costs the disk.
TEST_F(Compact, ALetterLargerThanAnyIsSetAsideUnreadAndCounted) {
    for (const std::uint64_t size : {kLargestLetter + 1, kLargestLetter}) {
        const bool over = size > kLargestLetter;
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        putFile("MAIL2.DAT", "two\r\n");
        ASSERT_EQ(::truncate("MAIL2.DAT", static_cast<off_t>(size)), 0);
        struct stat before {};
        ASSERT_EQ(::stat("MAIL2.DAT", &before), 0);
        const CompactResult result = compact(records("LDL"));
        EXPECT_FALSE(result.recordError) << size;
        EXPECT_EQ(result.mailErrorCount, over ? 1 : 0) << size;
        EXPECT_EQ(takenDiagnostics(), over ? "dvpack: MAIL2.DAT was set aside as " + setAside("MAIL2.DAT") +
                                                 ": 16777217 bytes is more than any letter (16 MiB), so it is set "
                                                 "aside unread\n"
                                           : "")
            << size;
        const std::string now = over ? setAside("MAIL2.DAT") : "MAIL1.DAT";
        struct stat after {};
        ASSERT_EQ(::stat(now.c_str(), &after), 0) << size;
        EXPECT_EQ(after.st_ino, before.st_ino) << size;
        EXPECT_EQ(static_cast<std::uint64_t>(after.st_size), size) << size;
        EXPECT_EQ(fileBytes(now).substr(0, 6), std::string("two\r\n\0", 6)) << size;
        EXPECT_FALSE(present("MAIL2.DAT")) << size;
    }
}

// A letter that grew past the bound once it was planned stops being read there.
TEST_F(Compact, ALetterIsReadOnlyUpToTheLargestSize) {
    const TempDir game;
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    putFile("MAIL2.DAT", "two\r\n");
    ASSERT_EQ(::truncate("MAIL2.DAT", static_cast<off_t>(kLargestLetter)), 0);
    ASSERT_TRUE(lookAtMail("MAIL2.DAT"));
    ASSERT_EQ(::truncate("MAIL2.DAT", static_cast<off_t>(std::uint64_t{1} << 40)), 0);
    const dos::Result<MailForm> read = lookAtMail("MAIL2.DAT");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().err, EFBIG);
    EXPECT_EQ(dos::describe(read.error()), "read MAIL2.DAT: File too large");
}

// The game may delete mail while the run reads it: a letter gone before it
// could be held leaves nothing to copy, and the run goes on.
TEST_F(Compact, ALetterGoneBeforeItIsHeldLeavesNothingToCopy) {
    putFile("MAIL2.DAT", "two\n");
    // The first rename holds the letter, which is to be copied.
    const CompactResult result = compact(records("LDL"), "PLAYER.DAT", [] {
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

// Until the run is committed a dropped slot's mail is held in the run's
// folder under its own spelling, so an undo can put it back; a hold that
// fails leaves it where it was and stops the loop.
TEST_F(Compact, ADroppedSlotsMailIsHeldUntilTheCommit) {
    struct Case {
        const char* what;
        const char* name;
        std::function<void()> arm;
        std::optional<dos::Op> stop;
        Snapshot mailAfter;
    };
    const Snapshot folders = {{"DVPACK.OLD", "<dir>"}, {setAside(), "<dir>"}, {held(), "<dir>"}};
    const auto with = [&](Snapshot files) {
        files.insert(folders.begin(), folders.end());
        return files;
    };
    const auto none = [] {};
    const Case cases[] = {
        {"held", "MAIL2.DAT", none, std::nullopt, with({{held("MAIL2.DAT"), "mail"}})},
        {"held in its own spelling", "mail2.dat", none, std::nullopt, with({{held("mail2.dat"), "mail"}})},
        {"another slot's stays", "MAIL20.DAT", none, std::nullopt, {{"MAIL20.DAT", "mail"}}},
        {"the hold fails", "MAIL2.DAT", [] { faults().failNth(Kind::Rename, 1); }, dos::Op::Rename,
         with({{"MAIL2.DAT", "mail"}})},
        {"every rename fails from the hold on", "MAIL2.DAT",
         [] { faults().failNth(Kind::Rename, 1, dos::Repeat::FromThen); }, dos::Op::Rename,
         with({{"MAIL2.DAT", "mail"}})},
    };
    commitAfter = false;
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        putFile(c.name, "mail");
        const CompactResult result = compact(records("LLD"), "PLAYER.DAT", c.arm);
        ASSERT_EQ(result.recordError ? std::optional<dos::Op>(result.recordError->op) : std::nullopt, c.stop) << c.what;
        EXPECT_EQ(result.mailErrorCount, 0) << c.what;
        Snapshot expected = c.mailAfter;
        expected["PLAYER.DAT"] = c.stop ? "" : liveRecordsOf("LLD");
        EXPECT_EQ(snapshot(), expected) << c.what;
    }
}

// A letter copied (2 to 1), one renamed (3 to 2) and a dropped slot's held,
// with any one call failing, or every call from one on as on a dying disk.
// Each letter is then whole under its old number, in the run's folders or
// under its new number; no number holds a letter that isn't its player's;
// whatever the loop moved or made was in a journal line on disk first. Only
// a loop that stopped may leave a copy cut short, for the undo to take away.
TEST_F(Compact, WhateverCallFailsEachLetterIsUnderOneNumberAndJournaled) {
    struct Letter {
        std::string oldName;
        std::string newName;  // empty for the dropped slot's
        std::string bytes;
    };
    const Letter letters[] = {
        {"MAIL1.DAT", "", "dropped\n"}, {"MAIL2.DAT", "MAIL1.DAT", "two\n"}, {"MAIL3.DAT", "MAIL2.DAT", "three\r\n"}};
    commitAfter = false;
    for (const dos::Repeat repeat : {dos::Repeat::Once, dos::Repeat::FromThen}) {
        bool reached = true;
        for (std::uint64_t n = 1; reached; ++n) {
            const std::string what = (repeat == dos::Repeat::Once ? "call " : "from call ") + std::to_string(n);
            const TempDir game;
            ASSERT_EQ(::chdir(game.path().c_str()), 0);
            for (const Letter& letter : letters) putFile(letter.oldName, letter.bytes);
            reached = false;
            const CompactResult result = compact(records("LDLL"), "PLAYER.DAT", [&] {
                faults().failNth(Kind::Any, n, repeat);
                faults().onNth(Kind::Any, n, [&] { reached = true; });
            });
            const bool stopped = result.recordError.has_value();
            const Snapshot after = snapshot();
            const FileSteps& steps = journal.contents().fileSteps;
            const auto journaled = [&](const std::string& path, bool folder) {
                return std::any_of(steps.begin(), steps.end(), [&](const FileStep& step) {
                    const bool toName = step.kind == StepKind::Placed || step.kind == StepKind::Renamed;
                    const bool named = toName ? step.name == path : step.path == path;
                    return named && (step.kind == StepKind::Folder) == folder;
                });
            };
            for (const auto& [name, bytes] : after) {
                if (name == "PLAYER.DAT") continue;
                // The copy folder, journaled, holds only the letters' text copies, whole or as far as they got.
                const std::size_t copyFolder = name.find("/COPY/");
                if (copyFolder != std::string::npos) {
                    EXPECT_TRUE(journaled(name.substr(0, copyFolder + 5), true)) << what << ": " << name;
                    const std::string copied = name.substr(copyFolder + 6);
                    const std::string& held = bytes;
                    const bool aCopy = std::any_of(std::begin(letters), std::end(letters), [&](const Letter& letter) {
                        const std::string copy = asTextCopy(letter.bytes);
                        return !letter.newName.empty() && copied == letter.newName && copy.rfind(held, 0) == 0;
                    });
                    EXPECT_TRUE(aCopy) << what << ": " << name << " holds " << bytes;
                    continue;
                }
                if (name.rfind("DVPACK.OLD", 0) == 0) {
                    EXPECT_TRUE(journaled(name, bytes == "<dir>")) << what << ": " << name << " never journaled";
                    continue;
                }
                bool untouched = false;
                bool placed = false;
                for (const Letter& letter : letters) {
                    untouched |= name == letter.oldName && bytes == letter.bytes;
                    const std::string copy = asTextCopy(letter.bytes);
                    placed |= name == letter.newName && (bytes == copy || (stopped && copy.rfind(bytes, 0) == 0));
                }
                EXPECT_TRUE(untouched || placed) << what << ": " << name << " holds " << bytes;
                if (!untouched) {
                    EXPECT_TRUE(journaled(name, false)) << what << ": " << name << " placed without a line";
                }
            }
            int setAsideLetters = 0;
            for (const Letter& letter : letters) {
                int underNumbers = 0;
                bool inFolders = false;
                bool aside = false;
                for (const auto& [name, bytes] : after) {
                    underNumbers += (name == letter.oldName && bytes == letter.bytes) ||
                                    (name == letter.newName && bytes == asTextCopy(letter.bytes));
                    const bool folders = name.rfind("DVPACK.OLD/", 0) == 0 && bytes == letter.bytes;
                    inFolders |= folders;
                    aside |= folders && name.find("/HELD/") == std::string::npos;
                }
                EXPECT_LE(underNumbers, 1) << what << ": " << letter.oldName;
                EXPECT_TRUE(underNumbers == 1 || inFolders) << what << ": " << letter.oldName << " lost";
                if (!stopped && !letter.newName.empty()) {
                    EXPECT_TRUE(aside || after.count(letter.newName) != 0) << what << ": " << letter.oldName;
                }
                setAsideLetters += aside;
            }
            if (!stopped) {
                EXPECT_EQ(result.mailErrorCount, setAsideLetters) << what;
            }
        }
    }
}

// The game may make a mail file while the loop runs. One that appears under
// a new number, in any case, before the letter is placed there, stays: the
// letter is set aside, and the note names both.
TEST_F(Compact, ASetAsideSaysWhereTheMailWentAndWhichFileWasInTheWay) {
    for (const std::string letter : {"two\r\n", "two\n"}) {
        for (const std::string appears : {"MAIL1.DAT", "mail1.dat"}) {
            const std::string what = appears + (letter == "two\n" ? " before a copy" : " before a rename");
            const TempDir game;
            ASSERT_EQ(::chdir(game.path().c_str()), 0);
            putFile("MAIL2.DAT", letter);
            bool appeared = false;
            // A letter to copy is held first; one in form is renamed straight
            // from its old number once its line is in the journal.
            const auto appear = [&] {
                const Snapshot now = snapshot();
                const auto journal = now.find("DVPACK.JNL");
                const bool renameJournaled = journal != now.end() && journal->second.find("\nrename ") != std::string::npos;
                if (appeared || !(present(held("MAIL2.DAT")) || renameJournaled)) return;
                putFile(appears, "not mine");
                appeared = true;
            };
            const CompactResult result = compact(records("LDL"), "PLAYER.DAT", [&] {
                for (std::uint64_t n = 1; n <= 200; ++n) faults().onNth(Kind::Any, n, appear);
            });
            ASSERT_TRUE(appeared) << what;
            EXPECT_FALSE(result.recordError) << what;
            EXPECT_EQ(result.mailErrorCount, 1) << what;
            EXPECT_EQ(takenDiagnostics(),
                      "dvpack: MAIL2.DAT was set aside as " + setAside("MAIL2.DAT") + ": open MAIL1.DAT: File exists\n")
                << what;
            EXPECT_EQ(snapshot(), (Snapshot{{"PLAYER.DAT", liveRecordsOf("LDL")},
                                            {appears, "not mine"},
                                            {"DVPACK.OLD", "<dir>"},
                                            {setAside(), "<dir>"},
                                            {setAside("MAIL2.DAT"), letter}}))
                << what;
        }
    }
}

// A folder of the run's name, or of its next, is an earlier run's: it keeps
// what is in it, also once this run is committed.
TEST_F(Compact, AnotherRunsFolderOfTheSameSecondIsNeverUsed) {
    for (const bool committed : {false, true}) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        makeDir("DVPACK.OLD");
        makeDir(setAside());
        putFile(setAside("MAIL1.DAT"), "last night's");
        makeDir(setAside() + "-2");
        putFile("MAIL1.DAT", "tonight's");
        commitAfter = committed;
        const CompactResult result = compact(records("LD"));
        EXPECT_FALSE(result.recordError) << committed;
        Snapshot expected = {{"PLAYER.DAT", liveRecord(0)},
                             {"DVPACK.OLD", "<dir>"},
                             {setAside(), "<dir>"},
                             {setAside("MAIL1.DAT"), "last night's"},
                             {setAside() + "-2", "<dir>"}};
        if (!committed) {
            expected.insert({{setAside() + "-3", "<dir>"},
                             {setAside() + "-3/HELD", "<dir>"},
                             {setAside() + "-3/HELD/MAIL1.DAT", "tonight's"}});
        }
        EXPECT_EQ(snapshot(), expected) << committed;
    }
}

// A link where the run's folders belong, made after the plan, leads
// nowhere: the loop stops, and nothing moves through it.
TEST_F(Compact, AFolderThatIsALinkIsNeverFollowed) {
    const TempDir elsewhere;
    putFile("MAIL1.DAT", "mail");
    const CompactResult result =
        compact(records("LD"), "PLAYER.DAT", [&] { makeSymlink(elsewhere.path(), "DVPACK.OLD"); });
    ASSERT_TRUE(result.recordError);
    EXPECT_EQ(result.recordError->err, ENOTDIR);
    EXPECT_EQ(snapshot(),
              (Snapshot{{"PLAYER.DAT", ""}, {"MAIL1.DAT", "mail"}, {"DVPACK.OLD", "-> " + elsewhere.path()}}));
    EXPECT_EQ(snapshot(elsewhere.path()), Snapshot{});
}

}  // namespace
