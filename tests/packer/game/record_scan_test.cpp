// The one read of the player file before a run: its checksum and its
// deleted slots, whatever the number of records and however a read ends.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "game_dir.h"
#include "packer/game/record_scan.h"
#include "packer/mail/plan.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::CaseByCase;

class RecordScanTest : public CaseByCase {};

// count records, every third one and the last deleted.
std::string pattern(std::size_t count) {
    std::string marks;
    for (std::size_t slot = 0; slot < count; ++slot) marks += slot % 3 == 1 || slot + 1 == count ? 'D' : 'L';
    return marks;
}

DeletedSlots deletedOf(const std::string& marks) {
    DeletedSlots deleted;
    for (const char mark : marks) deleted.push_back(mark == 'D');
    return deleted;
}

// Around a read's whole number of records, and the most the game numbers.
TEST_F(RecordScanTest, SumsTheWholeFileAndMarksEachCountedSlot) {
    struct Case {
        std::size_t records;
        std::string tail;  // bytes after the last whole record
    };
    const Case cases[] = {{1, ""},   {127, ""}, {128, ""}, {129, ""},      {255, ""},
                          {256, ""}, {257, ""}, {300, ""}, {512, "xyz"}, {32768, ""}};
    for (const Case& c : cases) {
        const std::string marks = pattern(c.records);
        const std::string bytes = records(marks) + c.tail;
        freshDirectory({{"PLAYER.DAT", bytes}});
        const dos::Result<RecordScan> scan = scanRecords("PLAYER.DAT", static_cast<std::int64_t>(c.records));
        ASSERT_TRUE(scan) << c.records;
        EXPECT_EQ(scan->check, (FileCheck{bytes.size(), crc32(bytes)})) << c.records;
        EXPECT_EQ(scan->deleted, deletedOf(marks)) << c.records;
    }
}

// A file cut short since its size was taken, or a read that stops early,
// must not pass for the records counted, nor mark slots out of line.
TEST_F(RecordScanTest, FewerRecordsThanCountedAreAnError) {
    struct Case {
        const char* what;
        std::size_t records;
        std::int64_t counted;
        bool shortFirstRead;
    };
    const Case cases[] = {
        {"cut short", 2, 3, false},
        {"a read falls short before the file's end", 700, 700, true},
        {"a read falls short in the one read the file takes", 200, 200, true},
    };
    for (const Case& c : cases) {
        freshDirectory({{"PLAYER.DAT", records(pattern(c.records))}});
        if (c.shortFirstRead) faults().failNth(Kind::ShortRead, 1);
        const dos::Result<RecordScan> scan = scanRecords("PLAYER.DAT", c.counted);
        faults().reset();
        ASSERT_FALSE(scan) << c.what;
        EXPECT_EQ(scan.error().err, ENODATA) << c.what;
    }
    freshDirectory({{"PLAYER.DAT", records("LDL")}});
    faults().failNth(Kind::Read, 1);
    const dos::Result<RecordScan> failed = scanRecords("PLAYER.DAT", 3);
    faults().reset();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().err, EIO);
    EXPECT_FALSE(scanRecords("MISSING.DAT", 1));
}

// The run plans from the slots the scan found; a check plans from the file.
TEST_F(RecordScanTest, ThePlanFromTheScanIsThePlanFromTheFile) {
    const std::string marks = pattern(200);
    freshDirectory({{"PLAYER.DAT", records(marks)}, {"MAIL1.DAT", "one\r\n"}, {"MAIL5.DAT", "five\r\n"},
                    {"MAIL199.DAT", "last\r\n"}});
    const dos::Result<RecordScan> scan = scanRecords("PLAYER.DAT", 200);
    ASSERT_TRUE(scan);
    const dos::Result<WorkPlan> fromFile = planWork("PLAYER.DAT", 200, 131, "PLAYER.DAT");
    ASSERT_TRUE(fromFile);
    const WorkPlan fromScan = planSlots(scan->deleted, 131, "PLAYER.DAT");
    EXPECT_EQ(fromScan.records, fromFile->records);
    EXPECT_EQ(fromScan.kept, fromFile->kept);
    EXPECT_EQ(fromScan.newSlots, fromFile->newSlots);
    EXPECT_EQ(fromScan.newMarriedSlot, fromFile->newMarriedSlot);
    ASSERT_EQ(fromScan.mail.size(), fromFile->mail.size());
    for (std::size_t i = 0; i < fromScan.mail.size(); ++i) {
        EXPECT_EQ(fromScan.mail[i].oldSlot, fromFile->mail[i].oldSlot);
        EXPECT_EQ(fromScan.newName(fromScan.mail[i]), fromFile->newName(fromFile->mail[i]));
        EXPECT_EQ(fromScan.mail[i].action, fromFile->mail[i].action);
    }
}

}  // namespace
