// Reading and writing the marriage file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/page_view.h"
#include "game_dir.h"
#include "packer/marriage.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::PackerTest;
using page_view::textAt;

class Marriage : public PackerTest {};

// Walks a table of directory states, each in its own directory, and checks the three result fields
// plus that reading changed no file. A number beyond 32 bits gives an empty slot, not a clipped
// one, yet the file still counts as found and readable.
TEST_F(Marriage, ReadsTheNumberAsDecimalTextWhenTheFileIsThere) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::uint16_t found;
        std::optional<std::int32_t> slot;
        // Parts a refused or unopened file from no file at all: both give found 0 and no slot.
        bool unreadable;
    };
    const Case cases[] = {
        {"no file", [] {}, 0, std::nullopt, false},
        {"a number", [] { putFile("MARRAGE.DAT", "3\r\n"); }, 1, 3, false},
        {"white space and a sign", [] { putFile("MARRAGE.DAT", " \r\n\t+17 junk"); }, 1, 17, false},
        {"negative", [] { putFile("MARRAGE.DAT", "-1\r\n"); }, 1, -1, false},
        {"beyond 16 bits", [] { putFile("MARRAGE.DAT", "65539"); }, 1, 65539, false},
        {"the largest 32-bit number", [] { putFile("MARRAGE.DAT", "2147483647"); }, 1, 2147483647, false},
        {"the smallest 32-bit number", [] { putFile("MARRAGE.DAT", "-2147483648"); }, 1, -2147483647 - 1, false},
        {"beyond 32 bits", [] { putFile("MARRAGE.DAT", "2147483648"); }, 1, std::nullopt, false},
        {"far beyond", [] { putFile("MARRAGE.DAT", "99999999999999999999999"); }, 1, std::nullopt, false},
        {"no number", [] { putFile("MARRAGE.DAT", "none"); }, 1, std::nullopt, false},
        {"empty", [] { putFile("MARRAGE.DAT", ""); }, 1, std::nullopt, false},
        {"in lower case", [] { putFile("marrage.dat", "4"); }, 1, 4, false},
        {"two spellings",
         [] {
             // Names that differ only in case are ambiguous, so neither 4 nor 5 is picked. This
             // needs a case-sensitive file system.
             putFile("MARRAGE.DAT", "4");
             putFile("marrage.dat", "5");
         },
         0, std::nullopt, true},
        {"a symbolic link",
         [] {
             // The target holds a usable number, so only the link itself can account for the
             // refusal.
             putFile("ELSEWHERE", "4");
             makeSymlink("ELSEWHERE", "MARRAGE.DAT");
         },
         0, std::nullopt, true},
        {"a directory", [] { makeDir("MARRAGE.DAT"); }, 0, std::nullopt, true},
        {"won't open",
         [] {
             putFile("MARRAGE.DAT", "4");
             faults().failNth(Kind::Open, 1);
         },
         0, std::nullopt, true},
        {"a read error",
         [] {
             // Here the open succeeds, so found is 1 although no number came in; the failed open
             // above gives 0.
             putFile("MARRAGE.DAT", "4");
             faults().failNth(Kind::Read, 1);
         },
         1, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        c.setUp();
        // Taken after the set-up, so a difference below can only come from the read.
        const Snapshot before = snapshot();
        const MarriageFile marriage = readMarriageFile();
        // Disarmed before the checks, so a fault that wasn't reached can't spill into the next
        // case.
        faults().reset();
        EXPECT_EQ(marriage.marriageFound, c.found) << c.what;
        EXPECT_EQ(marriage.marriedSlot, c.slot) << c.what;
        EXPECT_EQ(marriage.unreadable, c.unreadable) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
    }
}

TEST_F(Marriage, AnnouncesTheFileOnceItOpened) {
    makeDir("MARRAGE.DAT");
    readMarriageFile();
    EXPECT_EQ(textAt(15, 10, 3), "   ");
    ASSERT_EQ(::rmdir("MARRAGE.DAT"), 0);
    // Not a number: the message hangs on the open, not on what the file holds.
    putFile("MARRAGE.DAT", "x");
    readMarriageFile();
    EXPECT_EQ(textAt(15, 10, 51), packertest::statusField("Found Marrage File, Retriving Information"));
}

TEST_F(Marriage, WritesTheNumberAndALineEnd) {
    const std::int32_t numbers[] = {0, 1, -1, 32767, -70000, 2147483647};
    for (const std::int32_t n : numbers) {
        // At 32 bytes it outlasts the longest new text, 2147483647 with its line end at 12, so a
        // write that didn't truncate would leave a tail.
        putFile("MARRAGE.DAT", "old content, longer than the new");
        ASSERT_TRUE(writeMarriageFile(n));
        EXPECT_EQ(fileBytes("MARRAGE.DAT"), std::to_string(n) + "\r\n");
    }
    ASSERT_EQ(::unlink("MARRAGE.DAT"), 0);
    // The existing spelling is written to; a second file in upper case would show in the snapshot
    // and be ambiguous to the next read.
    putFile("marrage.dat", "2");
    ASSERT_TRUE(writeMarriageFile(1));
    EXPECT_EQ(snapshot(), (Snapshot{{"marrage.dat", "1\r\n"}}));
}

TEST_F(Marriage, WritingFailsWhenTheFileCantBeOpenedWrittenOrClosed) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
    };
    // A failed close counts as a failed write because the system may report lost data only then.
    const Case cases[] = {
        {"read-only", [] { makeReadOnly("MARRAGE.DAT"); }},
        {"won't open", [] { faults().failNth(Kind::Open, 1); }},
        {"the write fails", [] { faults().failNth(Kind::Write, 1); }},
        {"the close fails", [] { faults().failNth(Kind::Close, 1); }},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        putFile("MARRAGE.DAT", "2\r\n");
        c.setUp();
        EXPECT_FALSE(writeMarriageFile(1)) << c.what;
        faults().reset();
    }
}

}  // namespace
