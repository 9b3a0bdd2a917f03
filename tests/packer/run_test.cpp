// The whole run in-process: its exit codes, what each failure leaves on disk,
// and the screen around the status window.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "captured_stderr.h"
#include "console/page_view.h"
#include "console/screen.h"
#include "game_dir.h"
#include "packer/base/diagnostics.h"
#include "packer/report/summary.h"
#include "packer/run.h"
#include "packer_test.h"
#include "platform/dos/dos.h"
#include "platform/pc/machine.h"

namespace {

using namespace gamedir;
using namespace page_view;
using dos::faults;
using dos::Kind;
using packertest::PackerTest;
using packertest::namingCurrentDirectory;
using packertest::statusField;
using Page = std::vector<std::uint8_t>;

// The summary line the run kept, as main writes it at the end.
std::string summaryWritten() {
    const packertest::CapturedStderr captured;
    writeSummary();
    return captured.text();
}

constexpr int kStartColumn = 5;
constexpr int kStartRow = 20;

Page currentPage() {
    const std::uint8_t* page = pc::machine().video().page(0);
    return Page(page, page + 4000);
}

// The page without rows first to last, to compare all but the lines the run wrote.
Page withoutRows(Page page, int first, int last) {
    page.erase(page.begin() + (first - 1) * 160, page.begin() + last * 160);
    return page;
}

struct Shape {
    int start, end;
    bool operator==(const Shape&) const = default;
};

Shape cursorShape() { return {pc::machine().video().cursorStart(), pc::machine().video().cursorEnd()}; }

std::string errorLine(const std::string& number, const std::string& message) {
    return "\xFE ERROR #" + number + ": " + message + "...";
}

// A screen full of text, a cursor below the window's place, and a game directory.
class Run : public PackerTest {
protected:
    void SetUp() override {
        PackerTest::SetUp();
        markRows();
        g_screen.gotoXY(kStartColumn, kStartRow);
        before = currentPage();
    }

    // Sets up a fresh directory and screen for one case of a table.
    void freshCase() {
        game = std::make_unique<TempDir>();
        ASSERT_EQ(::chdir(game->path().c_str()), 0);
        faults().reset();
        resetConsole();
        markRows();
        g_screen.gotoXY(kStartColumn, kStartRow);
    }

    int run() {
        const int exitCode = packingRun();
        faults().reset();
        return exitCode;
    }

    Page before;
    std::unique_ptr<TempDir> game;
};

const std::string kOriginal = records("LDLDL");
const std::string kPacked = liveRecord(0) + liveRecord(2) + liveRecord(4);

TEST_F(Run, FailuresBeforeTheWindowOpensAddOnlyTheErrorLine) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int exitCode;
        std::string line;
    };
    const std::string cantOpen = errorLine("0010", "Unable to open Player Data File (PLAYER.DAT) for reading");
    const std::string tooSmall = errorLine("0005", "Total File Size less then a Record, Nothing to do");
    const std::string corrupt = errorLine("-050", "Incorrect Player Data File Size, File Corrupt");
    const Case cases[] = {
        {"no player file", [] {}, 10, cantOpen},
        {"two spellings",
         [] {
             putFile("PLAYER.DAT", records("L"));
             putFile("player.dat", records("L"));
         },
         10, cantOpen},
        {"a symbolic link",
         [] {
             putFile("PLAYERS", records("L"));
             makeSymlink("PLAYERS", "PLAYER.DAT");
         },
         10, cantOpen},
        {"a directory", [] { makeDir("PLAYER.DAT"); }, 10, cantOpen},
        {"won't open",
         [] {
             putFile("PLAYER.DAT", records("L"));
             faults().failNth(Kind::Open, 1);
         },
         10, cantOpen},
        {"0 bytes", [] { putFile("PLAYER.DAT", ""); }, 5, tooSmall},
        {"235 bytes", [] { putFile("PLAYER.DAT", std::string(235, 'x')); }, 5, tooSmall},
        {"237 bytes", [] { putFile("PLAYER.DAT", records("L") + "x"); }, 50, corrupt},
        {"471 bytes", [] { putFile("PLAYER.DAT", records("LL").substr(1)); }, 50, corrupt},
    };
    for (const Case& c : cases) {
        freshCase();
        c.setUp();
        const Snapshot files = snapshot();
        const Page screen = currentPage();
        EXPECT_EQ(run(), c.exitCode) << c.what;
        EXPECT_EQ(snapshot(), files) << c.what;
        EXPECT_EQ(textAt(1, kStartRow + 1, static_cast<int>(c.line.size())), c.line) << c.what;
        EXPECT_EQ(withoutRows(currentPage(), kStartRow + 1, kStartRow + 1), withoutRows(screen, kStartRow + 1, kStartRow + 1))
            << c.what;
        EXPECT_EQ(hardwareCursor(), (Position{1, kStartRow + 2})) << c.what;
        EXPECT_EQ(cursorShape(), (Shape{6, 7})) << c.what;
        EXPECT_EQ(pc::machine().timing().elapsedFrames(), 0) << c.what;
    }
}

TEST_F(Run, FailuresAfterTheWindowOpenedTakeItOffAndStop) {
    struct Case {
        const char* what;
        std::function<void()> arm;
        int exitCode;
        std::string line;
        Snapshot after;
    };
    // Once the player file was moved aside, a stop puts it back.
    const Snapshot unchanged = {{"PLAYER.DAT", kOriginal}, {"MARRAGE.DAT", "4"}};
    const Case cases[] = {
        // The first queries are those of the journal and the player file;
        // the slots that change have no mail file to look up.
        // PLTMP's look, then the data directory's one listing, after the mail's.
        {"no temporary name",
         [] {
             faults().failNth(Kind::Query, 3);
             faults().failNth(Kind::List, 2, dos::Repeat::FromThen);
         },
         11,
         errorLine("-010", "Unable to make Temp Player Data File"), unchanged},
        {"the rename fails", [] { faults().failNth(Kind::Rename, 1); }, 20,
         errorLine("-020", "Unable to rename Player Data File"), unchanged},
        // The opens: the size test, the one read of the records, the marriage file (its number, then its
        // bytes), the journal. A married slot that can't be read would name another player once the slots move.
        {"the marriage file can't be read", [] { faults().failNth(Kind::Open, 3); }, 100,
         errorLine("0100", "File Write Error"), unchanged},
        // Without its journal the run may not move the player file aside.
        {"the journal can't be made", [] { faults().failNth(Kind::Open, 5); }, 20,
         errorLine("-020", "Unable to rename Player Data File"), unchanged},
        {"the journal's first line can't be put on disk", [] { faults().failNth(Kind::Sync, 2); }, 20,
         errorLine("-020", "Unable to rename Player Data File"), unchanged},
        {"the temporary file won't open", [] { faults().failNth(Kind::Open, 6); }, 40,
         errorLine("-040", "Unable to open Temp Player Data File"), unchanged},
        {"the new player file won't open", [] { faults().failNth(Kind::Open, 7); }, 20,
         errorLine("0020", "Unable to open Player Data File for Writing"), unchanged},
        // The first write is the journal's first line.
        {"a record write falls short", [] { faults().failNth(Kind::ShortWrite, 3); }, 100,
         errorLine("0100", "File Write Error"), unchanged},
        // Slot 2 marked by another program once the mail was planned: MAIL4.DAT
        // would go to a number its player doesn't get.
        {"the records change after they were read",
         [] {
             putFile("MAIL2.DAT", "two\r\n");
             putFile("MAIL4.DAT", "four\r\n");
             faults().onNth(Kind::Open, 6, [] { putFile("PLAYER.DAT", records("LDDDL")); });
         },
         100, errorLine("0100", "File Write Error"),
         {{"PLAYER.DAT", records("LDDDL")}, {"MARRAGE.DAT", "4"}, {"MAIL2.DAT", "two\r\n"}, {"MAIL4.DAT", "four\r\n"}}},
        // A game opening the file to write a record once the loop has read
        // that part: the lease makes it wait (here, not blocking, it is
        // refused), and the run steps back with nothing changed.
        {"a record written once it was read",
         [] {
             faults().onNth(Kind::Write, 2, [] {
                 const int fd = ::open("RCTP0.$$$", O_RDWR | O_NONBLOCK);
                 if (fd >= 0) {
                     (void)!::pwrite(fd, liveRecord(9).data(), 236, 4 * 236);
                     ::close(fd);
                 }
             });
         },
         100, errorLine("0100", "File Write Error"), unchanged},
        // It could neither move nor be set aside: found before anything changes.
        {"a read-only mail file that would have to move",
         [] {
             putFile("MAIL2.DAT", "two");
             makeReadOnly("MAIL2.DAT");
         },
         13, errorLine("-130", "Error Reading or Writing Mail File(s)"),
         {{"PLAYER.DAT", kOriginal}, {"MARRAGE.DAT", "4"}, {"MAIL2.DAT", "two"}}},
        {"one of two case twins read-only",
         [] {
             putFile("MAIL2.DAT", "two");
             putFile("mail2.dat", "twin");
             makeReadOnly("mail2.dat");
         },
         13, errorLine("-130", "Error Reading or Writing Mail File(s)"),
         {{"PLAYER.DAT", kOriginal}, {"MARRAGE.DAT", "4"}, {"MAIL2.DAT", "two"}, {"mail2.dat", "twin"}}},
        {"a read-only mail file that would have to go",
         [] {
             putFile("MAIL3.DAT", "three");
             makeReadOnly("MAIL3.DAT");
         },
         13, errorLine("-130", "Error Reading or Writing Mail File(s)"),
         {{"PLAYER.DAT", kOriginal}, {"MARRAGE.DAT", "4"}, {"MAIL3.DAT", "three"}}},
    };
    for (const Case& c : cases) {
        freshCase();
        putFile("PLAYER.DAT", kOriginal);
        putFile("MARRAGE.DAT", "4");
        const Page screen = currentPage();
        c.arm();
        EXPECT_EQ(run(), c.exitCode) << c.what;
        EXPECT_EQ(snapshot(), c.after) << c.what;
        EXPECT_EQ(textAt(1, 11, static_cast<int>(c.line.size())), c.line) << c.what;
        EXPECT_EQ(withoutRows(currentPage(), 11, 11), withoutRows(screen, 11, 11)) << c.what;
        EXPECT_EQ(hardwareCursor(), (Position{1, 12})) << c.what;
        EXPECT_EQ(cursorShape(), (Shape{7, 8})) << c.what;
    }
}

TEST_F(Run, ACompletedRunLeavesTheScreenAsItWasWithTheCursorAtItsStart) {
    putFile("PLAYER.DAT", kOriginal);
    putFile("MAIL1.DAT", "dropped");
    putFile("MAIL2.DAT", "two\r\n");
    putFile("MAIL4.DAT", "four\n");
    putFile("MARRAGE.DAT", "4\r\n");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(snapshot(), (Snapshot{{"PLAYER.DAT", kPacked},
                                    {"MAIL1.DAT", "two\r\n"},
                                    {"MAIL2.DAT", "four\r\n"},
                                    {"MARRAGE.DAT", "2\r\n"}}));
    EXPECT_EQ(currentPage(), before);
    EXPECT_EQ(hardwareCursor(), (Position{kStartColumn, kStartRow}));
    EXPECT_EQ(g_screen.whereX(), kStartColumn);
    EXPECT_EQ(g_screen.whereY(), kStartRow);
    EXPECT_EQ(cursorShape(), (Shape{7, 8}));
}

TEST_F(Run, TheStatusWindowShowsEachPhaseWithTheCursorHidden) {
    putFile("PLAYER.DAT", kOriginal);
    Page during;
    Shape shapeDuring{};
    // The fourth open is that of the temporary file, announced just before.
    faults().onNth(Kind::Open, 4, [&] {
        during = currentPage();
        shapeDuring = cursorShape();
    });
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(during.size(), 4000u);
    auto ch = [&](int column, int row) { return during[((row - 1) * 80 + column - 1) * 2]; };
    auto at = [&](int column, int row) { return during[((row - 1) * 80 + column - 1) * 2 + 1]; };
    EXPECT_EQ(shapeDuring, (Shape{3, 0}));
    // Frame corners and edges.
    EXPECT_EQ(ch(12, 8), 0xDA);
    EXPECT_EQ(at(12, 8), 0x10);
    EXPECT_EQ(ch(13, 8), 0xC4);
    EXPECT_EQ(at(13, 8), 0x19);
    EXPECT_EQ(ch(68, 8), 0xBF);
    EXPECT_EQ(at(68, 8), 0x19);
    EXPECT_EQ(ch(12, 9), 0xB3);
    EXPECT_EQ(at(12, 9), 0x10);
    EXPECT_EQ(ch(68, 11), 0xB3);
    EXPECT_EQ(at(68, 11), 0x19);
    EXPECT_EQ(ch(12, 12), 0xC0);
    EXPECT_EQ(at(12, 12), 0x10);
    EXPECT_EQ(ch(40, 12), 0xC4);
    EXPECT_EQ(at(40, 12), 0x10);
    EXPECT_EQ(ch(68, 12), 0xD9);
    EXPECT_EQ(at(68, 12), 0x19);
    // The title centred in the top edge.
    std::string title;
    for (int c = 31; c <= 48; ++c) title += static_cast<char>(ch(c, 8));
    EXPECT_EQ(title, "[ Dorvane Status ]");
    EXPECT_EQ(at(31, 8), 0x10);
    EXPECT_EQ(at(32, 8), 0x1F);
    EXPECT_EQ(at(48, 8), 0x19);
    EXPECT_EQ(ch(30, 8), 0xC4);
    EXPECT_EQ(ch(49, 8), 0xC4);
    // The interior and the status field in it.
    EXPECT_EQ(ch(13, 9), ' ');
    EXPECT_EQ(at(13, 9), 0x17);
    std::string field;
    for (int c = 15; c <= 65; ++c) field += static_cast<char>(ch(c, 10));
    EXPECT_EQ(field, statusField("Opening Temp Player Data File"));
    EXPECT_EQ(at(14, 10), 0x17);
    EXPECT_EQ(at(66, 10), 0x17);
    // The shadow darkens the text beneath it and keeps it.
    for (int r = 9; r <= 12; ++r) {
        for (int c = 69; c <= 70; ++c) {
            EXPECT_EQ(ch(c, r), 'A' + r - 1) << c << "," << r;
            EXPECT_EQ(at(c, r), 0x08) << c << "," << r;
        }
    }
    for (int c = 14; c <= 70; ++c) {
        EXPECT_EQ(ch(c, 13), 'M') << c;
        EXPECT_EQ(at(c, 13), 0x08) << c;
    }
    EXPECT_EQ(at(13, 13), 13);
    EXPECT_EQ(at(69, 8), 8);
    EXPECT_EQ(at(71, 9), 9);
}

TEST_F(Run, ReportedFailuresLeaveTheWindowOffAndTheRunGoesOn) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<std::string> lines;  // on row 11, the later over the earlier
        Snapshot after;
        std::string summary;  // after what all runs pack
    };
    const std::string packed =
        "dvpack: PLAYER.DAT: 5 records, 3 kept, 2 dropped; 0 mail files moved, 0 deleted, 0 set aside";
    const std::string unreadable = packed + "; MARRAGE.DAT unreadable, left as it was\n";
    const std::string tempLeft = "; MARRAGE.DAT 4 -> 2; RCTP0.$$$ left with the old player data\n";
    const std::string mailError = errorLine("-130", "Error Reading or Writing Mail File(s)");
    const std::string marriageError = errorLine("0200", "Unable to save updated marrage status");
    const std::string tempError = errorLine("0025", "Unable to remove Temp File");
    const Case cases[] = {
        {"a directory where mail must go",
         [] {
             makeDir("MAIL1.DAT");
             putFile("MAIL1.DAT/LETTER", "x");
             putFile("MAIL2.DAT", "two");
         },
         {mailError},
         {{"PLAYER.DAT", kPacked},
          {"DVPACK.OLD", "<dir>"},
          {"DVPACK.OLD/<run>", "<dir>"},
          {"DVPACK.OLD/<run>/MAIL1.DAT", "<dir>"},
          {"DVPACK.OLD/<run>/MAIL1.DAT/LETTER", "x"},
          {"MAIL1.DAT", "two"},
          {"MARRAGE.DAT", "2\r\n"}},
         "dvpack: PLAYER.DAT: 5 records, 3 kept, 2 dropped; 1 mail file moved, 0 deleted, 1 set aside; MARRAGE.DAT 4 -> 2\n"},
        // The journal stays, so the next run saves it.
        {"a read-only marriage file", [] { makeReadOnly("MARRAGE.DAT"); }, {marriageError},
         {{"PLAYER.DAT", kPacked}, {"MARRAGE.DAT", "4"}, {"DVPACK.JNL", "committed"}}, packed + "; MARRAGE.DAT 4 -> 2 not saved, left as it was\n"},
        {"a marriage file in two spellings", [] { putFile("marrage.dat", "0"); }, {marriageError},
         {{"PLAYER.DAT", kPacked}, {"MARRAGE.DAT", "4"}, {"marrage.dat", "0"}}, unreadable},
        // Without mail files the temporary file's is the first deletion; with
        // mail set aside, the run's two folders are tried before it.
        {"the temporary file stays", [] { faults().failNth(Kind::Delete, 1); }, {tempError},
         {{"PLAYER.DAT", kPacked}, {"RCTP0.$$$", kOriginal}, {"MARRAGE.DAT", "2\r\n"}}, packed + tempLeft},
        {"two reports",
         [] {
             makeDir("MAIL2.DAT");
             faults().failNth(Kind::Delete, 3);
         },
         {mailError, tempError},
         {{"PLAYER.DAT", kPacked},
          {"RCTP0.$$$", kOriginal},
          {"DVPACK.OLD", "<dir>"},
          {"DVPACK.OLD/<run>", "<dir>"},
          {"DVPACK.OLD/<run>/MAIL2.DAT", "<dir>"},
          {"MARRAGE.DAT", "2\r\n"}},
         "dvpack: PLAYER.DAT: 5 records, 3 kept, 2 dropped; 0 mail files moved, 0 deleted, 1 set aside" + tempLeft},
    };
    for (const Case& c : cases) {
        freshCase();
        putFile("PLAYER.DAT", kOriginal);
        putFile("MARRAGE.DAT", "4");
        const Page screen = currentPage();
        c.setUp();
        EXPECT_EQ(run(), 1) << c.what;
        Snapshot after = withRunFolder(snapshot());
        if (after.count("DVPACK.JNL") != 0 && after["DVPACK.JNL"].find("\ncommit ") != std::string::npos) {
            after["DVPACK.JNL"] = "committed";
        }
        EXPECT_EQ(after, c.after) << c.what;
        EXPECT_EQ(summaryWritten(), namingCurrentDirectory(c.summary)) << c.what;
        // The later line over the earlier: what lies beyond its end stays.
        std::string row11 = c.lines.front();
        for (const std::string& line : c.lines) row11.replace(0, line.size(), line);
        EXPECT_EQ(textAt(1, 11, static_cast<int>(row11.size())), row11) << c.what;
        EXPECT_EQ(textAt(15, 10, 51), statusField("Done")) << c.what;
        EXPECT_EQ(withoutRows(currentPage(), 10, 11), withoutRows(screen, 10, 11)) << c.what;
        EXPECT_EQ(hardwareCursor(), (Position{kStartColumn, kStartRow})) << c.what;
        EXPECT_EQ(cursorShape(), (Shape{7, 8})) << c.what;
    }
}

TEST_F(Run, AMarriageFileWithoutANumberIsLeftAsItWas) {
    putFile("PLAYER.DAT", kOriginal);
    putFile("MARRAGE.DAT", "nobody\r\n");
    EXPECT_EQ(packingRun(), 1);
    // The size test, the one read of the records, the journal, the temporary
    // file, the new player file, the marriage file read: never written.
    EXPECT_EQ(faults().calls(Kind::Open), 6u);
    EXPECT_EQ(snapshot(), (Snapshot{{"PLAYER.DAT", kPacked}, {"MARRAGE.DAT", "nobody\r\n"}}));
    EXPECT_EQ(currentPage(), before);
}

// A game that opened the player file just as the packed one took its name
// has the original: its last name stays, told of, and the run completes.
TEST_F(Run, AGameOpeningTheOriginalAsThePackedFileTakesItsNameKeepsIt) {
    putFile("PLAYER.DAT", kOriginal);
    putFile("MARRAGE.DAT", "4");
    faults().onNth(Kind::Replace, 1, [] {
        // Not waiting: the open is refused for now, and the lease breaks all the same.
        const int fd = ::open("PLAYER.DAT", O_RDONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    const packertest::CapturedStderr captured;
    EXPECT_EQ(packingRun(), 1);
    writeDiagnostics();
    EXPECT_EQ(snapshot(), (Snapshot{{"PLAYER.DAT", kPacked}, {"RCTP0.$$$", kOriginal}, {"MARRAGE.DAT", "2\r\n"}}));
    EXPECT_NE(captured.text().find("a process had PLAYER.DAT open as the packed file took its name; the file it has "
                                   "stays as RCTP0.$$$"),
              std::string::npos)
        << captured.text();
}

// Cut to 32 bits, the size would be that of one record.
TEST_F(Run, AFileOf4GiBAndOneRecordIsNoPlayerFile) {
    const std::uintmax_t size = (std::uintmax_t{1} << 32) + kRecord;
    putFile("PLAYER.DAT", records("L"));
    std::filesystem::resize_file("PLAYER.DAT", size);
    EXPECT_EQ(run(), 50);
    EXPECT_EQ(std::filesystem::file_size("PLAYER.DAT"), size);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
}

TEST_F(Run, TheNewPlayerFileKeepsTheSpellingItWasFoundWith) {
    putFile("player.dat", kOriginal);
    putFile("mail2.dat", "two");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(snapshot(), (Snapshot{{"player.dat", kPacked}, {"mail1.dat", "two"}}));
}

// A letter set aside at any step of its copy, its sync and close included,
// counts in the error line and the summary like any other set aside.
TEST_F(Run, EveryLetterSetAsideShowsTheMailErrorAndCounts) {
    const std::string mailError = errorLine("-130", "Error Reading or Writing Mail File(s)");
    int setAsideRuns = 0;
    for (const Kind kind : {Kind::Open, Kind::Read, Kind::Write, Kind::Flush, Kind::Sync, Kind::Close}) {
        packertest::forEachFailedCall(
            kind, dos::Repeat::Once,
            [&] {
                freshCase();
                putFile("PLAYER.DAT", kOriginal);
                putFile("MAIL4.DAT", "four\n");
            },
            [&](const std::string& what) {
                const int exitCode = run();
                const Snapshot after = withRunFolder(snapshot());
                if (exitCode != 1 || after.count("DVPACK.OLD/<run>/MAIL4.DAT") == 0) return;
                ++setAsideRuns;
                EXPECT_EQ(textAt(1, 11, static_cast<int>(mailError.size())), mailError) << what;
                EXPECT_NE(summaryWritten().find("0 mail files moved, 0 deleted, 1 set aside"), std::string::npos)
                    << what << summaryWritten();
            });
    }
    EXPECT_GT(setAsideRuns, 0);
}

// The game writes mail by the numbers it read before the run. Once the
// letters moved, what it writes under such a number lands in another
// player's letter, or under a number another player gets: the run is put
// back. Written just before the check lists the directory (the run's last
// listing); a write below the first dropped slot, or beyond the records,
// names no moving player, and the run goes on.
TEST_F(Run, MailTheGameWroteByTheOldNumbersPutsTheRunBack) {
    struct Case {
        const char* what;
        std::string letter;  // MAIL4.DAT before the run: to be copied, or in form and renamed
        std::function<void()> game;
        std::string named;  // on standard error; empty where the run goes on
        std::optional<std::string> mail4;
    };
    const auto append = [](const char* name) {
        return [name] { std::ofstream(name, std::ios::app | std::ios::binary) << "a line\r\n"; };
    };
    // MAIL4.DAT after the run put back: the letter where nothing of the
    // game's lies in its way; where the game wrote to the letter itself, the
    // undo takes back the file with what it holds.
    const Case cases[] = {
        {"a line appended to a copied letter", "four\n", append("MAIL2.DAT"), "MAIL2.DAT was written to", "four\n"},
        {"a line appended to a renamed letter", "four\r\n", append("MAIL2.DAT"), "MAIL2.DAT was written to",
         "four\r\na line\r\n"},
        {"a letter under a moved letter's old number", "four\r\n", append("MAIL4.DAT"), "MAIL4.DAT was written to",
         "a line\r\n"},
        {"a letter under a dropped slot's number", "four\n", append("MAIL3.DAT"), "MAIL3.DAT was written to", "four\n"},
        {"a second spelling of a placed letter", "four\n", append("mail2.dat"), "mail2.dat was written to", "four\n"},
        {"a placed letter deleted", "four\n", [] { std::remove("MAIL2.DAT"); }, "MAIL2.DAT was deleted", "four\n"},
        // The game's rename drops the letter itself.
        {"a placed letter replaced", "four\r\n",
         [] {
             putFile("OTHER", "four\r\n");
             std::rename("OTHER", "MAIL2.DAT");
         },
         "MAIL2.DAT was written to", std::nullopt},
        {"a letter below the first dropped slot", "four\n", append("MAIL0.DAT"), "", std::nullopt},
        {"a letter beyond the records", "four\n", append("MAIL5.DAT"), "", std::nullopt},
    };
    const std::string putBack = " during the run; the run is put back so no letter goes to another player";
    for (const Case& c : cases) {
        const auto setUp = [&] {
            freshCase();
            putFile("PLAYER.DAT", kOriginal);
            putFile("MAIL4.DAT", c.letter);
        };
        // The check's listing is the last before the packed file takes its name.
        setUp();
        std::uint64_t checkListing = 0;
        faults().onNth(Kind::Replace, 1, [&] { checkListing = faults().calls(Kind::List); });
        (void)packingRun();
        setUp();
        faults().onNth(Kind::List, checkListing, c.game);
        (void)packertest::takenDiagnostics();
        const int exitCode = run();
        const std::string told = packertest::takenDiagnostics();
        const Snapshot after = withRunFolder(snapshot());
        if (c.named.empty()) {
            EXPECT_EQ(exitCode, 1) << c.what << told;
            EXPECT_EQ(after.at("PLAYER.DAT"), kPacked) << c.what;
            continue;
        }
        EXPECT_EQ(exitCode, 100) << c.what;
        EXPECT_NE(told.find(c.named + putBack), std::string::npos) << c.what << told;
        EXPECT_EQ(after.at("PLAYER.DAT"), kOriginal) << c.what;
        const auto mail4 = after.find("MAIL4.DAT");
        EXPECT_EQ(mail4 == after.end() ? std::nullopt : std::optional<std::string>(mail4->second), c.mail4) << c.what;
    }
}

// The temporary name is chosen from one listing of PLTMP; a file another
// program makes under it before the link is never replaced: the journal
// names the next free one first, and the run goes on there.
TEST_F(Run, ATemporaryNameTakenAfterTheListingIsPassedOver) {
    makeDir("PLTMP");
    putFile("PLAYER.DAT", kOriginal);
    std::string journaled;
    faults().onNth(Kind::Rename, 1, [] { putFile("PLTMP/RCTP0.$$$", "another's"); });
    faults().onNth(Kind::Rename, 2, [&journaled] { journaled = fileBytes("DVPACK.JNL"); });
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(fileBytes("PLAYER.DAT"), kPacked);
    EXPECT_EQ(fileBytes("PLTMP/RCTP0.$$$"), "another's");
    EXPECT_FALSE(std::filesystem::exists("PLTMP/RCTP1.$$$"));
    EXPECT_FALSE(std::filesystem::exists("DVPACK.JNL"));
    struct stat folder {};
    ASSERT_EQ(::stat("PLTMP", &folder), 0);
    EXPECT_NE(journaled.find(" PLTMP/RCTP1.$$$ "), std::string::npos) << journaled;
    EXPECT_NE(journaled.find("\ntempdir " + std::to_string(folder.st_dev) + " " + std::to_string(folder.st_ino) + " "),
              std::string::npos)
        << journaled;
}

// TMP names where the user wants the file: where that is no folder the run
// may write in, nothing else is tried and nothing changes.
TEST_F(Run, ATmpThatCantBeUsedStopsTheRunWithNothingChanged) {
    putFile("PLAYER.DAT", kOriginal);
    makeDir("PLTMP");
    const EnvSetting tmp("TMP", dir.path() + "/missing");
    EXPECT_EQ(run(), 20);
    EXPECT_EQ(fileBytes("PLAYER.DAT"), kOriginal);
    EXPECT_TRUE(std::filesystem::is_empty("PLTMP"));
    EXPECT_FALSE(std::filesystem::exists("DVPACK.JNL"));
    EXPECT_EQ(packertest::takenDiagnostics(),
              "dvpack: TMP=" + dir.path() + "/missing is not a folder dvpack can write in (open " + dir.path() +
                  "/missing: No such file or directory)\n");
}

}  // namespace
