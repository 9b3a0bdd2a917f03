// Reading and writing the marriage file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/page_view.h"
#include "game_dir.h"
#include "packer/game/marriage.h"
#include "packer/run.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::PackerTest;
using page_view::textAt;

// Checks the marriage file in three steps: looking at it, announcing it on the screen, and writing
// a new number. The look returns a record of whether the file opened, the number if one could be
// read, and the error if there was one; the announcement works from that record alone. Writing
// puts the number in MARRAGE.NEW first, as the errors expected show, and the result ends up under
// the marriage file's existing name.
class Marriage : public PackerTest {};

TEST_F(Marriage, ReadsTheNumberAsDecimalTextWhenTheFileIsThere) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        // Tells whether the file opened, not whether it held a number: an empty file gives 1 with
        // no slot, and so does one whose read fails.
        std::uint16_t found;
        std::optional<std::int32_t> slot;
        const char* whyUnreadable;  // why, as the operator is told
    };
    // The number is read past leading white space and an optional sign, up to the first character
    // that is no digit, so " \r\n\t+17 junk" gives 17. One that doesn't fit 32 bits gives no slot
    // rather than a wrapped or clamped one: 2147483647 is kept, 2147483648 is not.
    const Case cases[] = {
        {"no file", [] {}, 0, std::nullopt, nullptr},
        {"a number", [] { putFile("MARRAGE.DAT", "3\r\n"); }, 1, 3, nullptr},
        {"white space and a sign", [] { putFile("MARRAGE.DAT", " \r\n\t+17 junk"); }, 1, 17, nullptr},
        {"negative", [] { putFile("MARRAGE.DAT", "-1\r\n"); }, 1, -1, nullptr},
        {"beyond 16 bits", [] { putFile("MARRAGE.DAT", "65539"); }, 1, 65539, nullptr},
        {"the largest 32-bit number", [] { putFile("MARRAGE.DAT", "2147483647"); }, 1, 2147483647, nullptr},
        {"the smallest 32-bit number", [] { putFile("MARRAGE.DAT", "-2147483648"); }, 1, -2147483647 - 1, nullptr},
        {"beyond 32 bits", [] { putFile("MARRAGE.DAT", "2147483648"); }, 1, std::nullopt, nullptr},
        {"far beyond", [] { putFile("MARRAGE.DAT", "99999999999999999999999"); }, 1, std::nullopt, nullptr},
        {"no number", [] { putFile("MARRAGE.DAT", "none"); }, 1, std::nullopt, nullptr},
        {"empty", [] { putFile("MARRAGE.DAT", ""); }, 1, std::nullopt, nullptr},
        {"in lower case", [] { putFile("marrage.dat", "4"); }, 1, 4, nullptr},
        {"two spellings",
         [] {
             // Neither 4 nor 5 is chosen; with two candidates the file counts as not opened.
             putFile("MARRAGE.DAT", "4");
             putFile("marrage.dat", "5");
         },
         0, std::nullopt, "open MARRAGE.DAT: another file's name differs from it only in case"},
        {"a symbolic link",
         [] {
             // The target holds a good number, so a slot of 4 here would mean the link had been
             // followed.
             putFile("ELSEWHERE", "4");
             makeSymlink("ELSEWHERE", "MARRAGE.DAT");
         },
         0, std::nullopt, "open MARRAGE.DAT: Too many levels of symbolic links"},
        {"a directory", [] { makeDir("MARRAGE.DAT"); }, 0, std::nullopt, "open MARRAGE.DAT: Is a directory"},
        {"won't open",
         [] {
             putFile("MARRAGE.DAT", "4");
             faults().failNth(Kind::Open, 1);
         },
         0, std::nullopt, "open MARRAGE.DAT: Input/output error"},
        {"a read error",
         [] {
             putFile("MARRAGE.DAT", "4");
             faults().failNth(Kind::Read, 1);
         },
         1, std::nullopt, "read MARRAGE.DAT: Input/output error"},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        c.setUp();
        const Snapshot before = snapshot();
        const MarriageFile marriage = lookAtMarriageFile();
        // Disarmed before the snapshot and the next pass, so that a fault the look didn't use up
        // can't strike there.
        faults().reset();
        EXPECT_EQ(marriage.marriageFound, c.found) << c.what;
        EXPECT_EQ(marriage.marriedSlot, c.slot) << c.what;
        // Both sides become optional strings, so "no error" compares equal to "none expected", and
        // neither a missing error nor a null pointer is read.
        EXPECT_EQ(marriage.whyUnreadable ? std::optional(dos::describe(*marriage.whyUnreadable)) : std::nullopt,
                  c.whyUnreadable ? std::optional<std::string>(c.whyUnreadable) : std::nullopt)
            << c.what;
        // Only a plain file that failed to open or read may hold a number nobody could read.
        EXPECT_EQ(marriage.mayHoldNumber, c.whyUnreadable && std::string(c.whyUnreadable).find("Input/output") != std::string::npos)
            << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
    }
}

TEST_F(Marriage, AnnouncesTheFileOnceItOpened) {
    // A directory under the name doesn't open, so the screen must stay blank.
    makeDir("MARRAGE.DAT");
    announceMarriageFile(lookAtMarriageFile());
    EXPECT_EQ(textAt(15, 10, 3), "   ");
    ASSERT_EQ(::rmdir("MARRAGE.DAT"), 0);
    // Holds no number, yet it is announced: opening is enough.
    putFile("MARRAGE.DAT", "x");
    announceMarriageFile(lookAtMarriageFile());
    EXPECT_EQ(textAt(15, 10, 51), packertest::statusField("Found Marrage File, Retriving Information"));
}

TEST_F(Marriage, WritesTheNumberAndALineEnd) {
    const std::int32_t numbers[] = {0, 1, -1, 32767, -70000, 2147483647};
    for (const std::int32_t n : numbers) {
        // Longer than any number written, so a tail left from the old content would show.
        putFile("MARRAGE.DAT", "old content, longer than the new");
        ASSERT_TRUE(writeMarriageFile(n));
        EXPECT_EQ(fileBytes("MARRAGE.DAT"), std::to_string(n) + "\r\n");
    }
    // The upper-case file has to go first, or there would be two spellings of one name.
    ASSERT_EQ(::unlink("MARRAGE.DAT"), 0);
    putFile("marrage.dat", "2");
    ASSERT_TRUE(writeMarriageFile(1));
    // The file keeps its lower-case name, and no MARRAGE.NEW is left beside it.
    EXPECT_EQ(snapshot(), (Snapshot{{"marrage.dat", "1\r\n"}}));
}

TEST_F(Marriage, WritingFailsWhenTheFileCantBeOpenedWrittenOrClosed) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* why;
    };
    // A read-only file is refused under its own name; the other failures name MARRAGE.NEW, the
    // file being written at that point.
    const Case cases[] = {
        {"read-only", [] { makeReadOnly("MARRAGE.DAT"); }, "open MARRAGE.DAT: Permission denied"},
        {"won't open", [] { faults().failNth(Kind::Open, 1); }, "open MARRAGE.NEW: Input/output error"},
        {"the write fails", [] { faults().failNth(Kind::Write, 1); }, "write MARRAGE.NEW: Input/output error"},
        {"the close fails", [] { faults().failNth(Kind::Close, 1); }, "close MARRAGE.NEW: Input/output error"},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        // Comes before setUp, since the read-only case needs a file to change and the faults are
        // meant for the write under test.
        putFile("MARRAGE.DAT", "2\r\n");
        c.setUp();
        const dos::Status written = writeMarriageFile(1);
        faults().reset();
        // Ends the test if the write went well, as there would be no error to describe below.
        ASSERT_FALSE(written) << c.what;
        EXPECT_EQ(dos::describe(written.error()), c.why) << c.what;
    }
}

}  // namespace
