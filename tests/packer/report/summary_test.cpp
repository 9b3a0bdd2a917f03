// The summary line: its words and numbers for each outcome, and that it is
// written once, only when a run kept one.

#include <gtest/gtest.h>

#include <string>

#include "captured_stderr.h"
#include "packer/report/summary.h"

namespace {

using Marriage = RunSummary::Marriage;

// Builds run summaries by hand and compares the text made from them with whole expected lines.
// packed gives a plain summary for one directory; married and leaving take a summary by value and
// return a changed copy, so calls nest and one base serves many cases. The last test goes through
// keepSummary and writeSummary instead, which share one kept summary for the whole process, so it
// has to empty that before it checks anything.
RunSummary packed(std::int64_t records, std::int64_t kept, std::uint32_t moved, std::uint32_t deleted) {
    RunSummary summary;
    summary.directory = "/srv/game";
    summary.records = records;
    summary.kept = kept;
    summary.mailMoved = moved;
    summary.mailDeleted = deleted;
    return summary;
}

// The slots are optional because the NoNumber and Unreadable cases have none to show; 0 and -1 are
// values like any other and get printed.
RunSummary married(RunSummary summary, Marriage marriage, std::optional<std::int32_t> from,
                   std::optional<std::int32_t> to) {
    summary.marriage = marriage;
    summary.marriedSlot = from;
    summary.newMarriedSlot = to;
    return summary;
}

RunSummary leaving(RunSummary summary, std::uint32_t setAside, std::optional<std::string> tempFile) {
    summary.mailSetAside = setAside;
    summary.tempFileLeft = std::move(tempFile);
    return summary;
}

TEST(Summary, OneLineForEachOutcome) {
    struct Case {
        RunSummary summary;
        std::string line;
    };
    // Stops where the cases begin to differ. The dropped count is in no field set here: it is 12 -
    // 7 = 5.
    const std::string example = "dvpack: /srv/game/PLAYER.DAT: 12 records, 7 kept, 5 dropped; 4 mail files moved, 2 deleted";
    const RunSummary twelve = packed(12, 7, 4, 2);
    const Case cases[] = {
        {married(twelve, Marriage::Saved, 8, 4), example + ", 0 set aside; MARRAGE.DAT 8 -> 4\n"},
        {twelve, example + ", 0 set aside\n"},
        {packed(1, 1, 1, 0),
         "dvpack: /srv/game/PLAYER.DAT: 1 record, 1 kept, 0 dropped; 1 mail file moved, 0 deleted, 0 set aside\n"},
        {packed(3, 0, 0, 3),
         "dvpack: /srv/game/PLAYER.DAT: 3 records, 0 kept, 3 dropped; 0 mail files moved, 3 deleted, 0 set aside\n"},
        {married(packed(1, 0, 0, 0), Marriage::Saved, 0, -1),
         "dvpack: /srv/game/PLAYER.DAT: 1 record, 0 kept, 1 dropped; 0 mail files moved, 0 deleted, 0 set aside; "
         "MARRAGE.DAT 0 -> -1\n"},
        {married(twelve, Marriage::NotSaved, 8, 4),
         example + ", 0 set aside; MARRAGE.DAT 8 -> 4 not saved, left as it was\n"},
        {married(twelve, Marriage::NoNumber, std::nullopt, std::nullopt),
         example + ", 0 set aside; MARRAGE.DAT holds no number, left as it was\n"},
        {married(twelve, Marriage::Unreadable, std::nullopt, std::nullopt),
         example + ", 0 set aside; MARRAGE.DAT unreadable, left as it was\n"},
        {leaving(twelve, 1, std::nullopt), example + ", 1 set aside\n"},
        {leaving(married(twelve, Marriage::Saved, 8, 4), 3, "PLTMP\\RCTP0.$$$"),
         example + ", 3 set aside; MARRAGE.DAT 8 -> 4; "
                   "PLTMP\\RCTP0.$$$ left with the old player data\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(summaryLine(c.summary), c.line);
}

TEST(Summary, NamesThePlayerFileInTheDataDirectory) {
    struct Case {
        const char* directory;
        const char* start;
    };
    // The root already ends in a slash, so a second must not follow; an empty directory gives the
    // bare name, as a slash there would point to the root.
    const Case cases[] = {
        {"/srv/game", "dvpack: /srv/game/PLAYER.DAT: 1 record,"},
        {"/", "dvpack: /PLAYER.DAT: 1 record,"},
        {"", "dvpack: PLAYER.DAT: 1 record,"},
    };
    for (const Case& c : cases) {
        RunSummary summary = packed(1, 1, 0, 0);
        summary.directory = c.directory;
        EXPECT_TRUE(summaryLine(summary).starts_with(c.start)) << summaryLine(summary);
    }
}

TEST(Summary, WrittenOnceAndOnlyWhenKept) {
    {
        // A run of an earlier test in this process may have kept one.
        const packertest::CapturedStderr earlier;
        // Writing uses up a kept summary, so this leaves none behind; the line, if there is one,
        // goes to the inner capture and stays out of the text checked below.
        writeSummary();
    }
    const packertest::CapturedStderr captured;
    writeSummary();
    EXPECT_EQ(captured.text(), "") << "no run kept one";
    keepSummary(packed(2, 2, 0, 0));
    // Takes the place of the summary kept just before, so the line for 2 records must never
    // appear.
    keepSummary(packed(1, 1, 0, 0));
    writeSummary();
    // Finds nothing left to write; otherwise the line would stand twice in the text.
    writeSummary();
    EXPECT_EQ(captured.text(),
              "dvpack: /srv/game/PLAYER.DAT: 1 record, 1 kept, 0 dropped; 0 mail files moved, 0 deleted, 0 set aside\n");
}

}  // namespace
