// The real dvpack binary on small game directories: exit codes, the screen
// it leaves (the exact dump), and whole directories before and after.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "held_lock.h"
#include "packer/game_dir.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;
using e2e::Dump;
using e2e::errorLine;
using e2e::runDvpack;

// One full row of the 80-column screen; rows are compared whole, so trailing blanks count.
const std::string kBlank(80, ' ');
// Live records in slots 0, 2 and 4, deleted ones in slots 1 and 3.
const std::string kOriginal = records("LDLDL");
// What packing leaves of kOriginal. The argument of liveRecord is the old slot, so a wrong order
// or a wrong record kept would show. Old slots 0, 2 and 4 become 0, 1 and 2, which is where the
// mail and marriage expectations come from.
const std::string kPacked = liveRecord(0) + liveRecord(2) + liveRecord(4);

// The screen the run leaves on the blank page it starts on, with the cursor
// at column 1 of row 1: the error line, if any, and the last status field.
std::vector<std::string> screenWith(int errorRow, const std::string& line, const std::string& status) {
    // All 25 rows start blank, so anything a run leaves outside the two places filled in below
    // fails the comparison.
    std::vector<std::string> rows(25, kBlank);
    if (!status.empty()) {
        // The field is always 49 cells between its brackets: "Done" takes 4, the dots 3 and the
        // padding 42. With 14 blanks before it and 15 after, the row comes to 80. The status may
        // have at most 46 characters, or the unsigned padding count wraps.
        const std::string field = "[" + status + "..." + std::string(49 - status.size() - 3, ' ') + "]";
        rows[9] = std::string(14, ' ') + field + std::string(15, ' ');
    }
    // Rows count from 1 here and 0 means no error line. The line may fill at most 80 cells.
    if (errorRow > 0) {
        // The square is one cell but three bytes.
        rows[errorRow - 1] = line + std::string(80 - (line.size() - 2), ' ');
    }
    return rows;
}

// One run of dvpack and everything expected of it. The members are filled by position in the
// tables below, so their order matters.
struct Case {
    const char* what;
    std::function<void(const std::string& other)> setUp;  // in the game directory; other: a directory beside it
    std::vector<std::string> env;                         // "@" in a value stands for other
    int exitCode;
    // Row of the error line, from 1; 0 when the run shows none, and then the colours are not
    // checked either.
    int errorRow;
    std::string line;
    std::string status;  // left in the status field after a report
    std::string cursor;
    // Makes the expected directory from the one found just before the run, so a case needs to
    // state only what changes.
    std::function<Snapshot(Snapshot before)> after;
};

// For runs that must stop without leaving a trace, neither a changed file nor a new one.
Snapshot unchanged(Snapshot before) { return before; }

// Sets up a fresh directory, runs dvpack in it once, then checks the exit code, the screen and
// both directories. A failed ASSERT returns from this function only, so a caller's loop still goes
// on to its next case.
void runCase(const Case& c, const char* base = "/tmp") {
    const TempDir game(base);
    // Kept apart from the default base so that a case can point TMP at a different file system.
    const TempDir other("/dev/shm");
    // The set-up functions and snapshot() work with bare names, so this has to come before both.
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    c.setUp(other.path());
    // Taken after the set-up and before the run: this is the state that after() starts from.
    const Snapshot before = snapshot();
    // A copy, since the case is const and the path of the other directory is known only now.
    std::vector<std::string> env = c.env;
    for (std::string& setting : env) {
        // Only the first "@" is replaced: "TMP=@" becomes "TMP=" followed by the path of the other
        // directory.
        if (const auto at = setting.find('@'); at != std::string::npos) setting.replace(at, 1, other.path());
    }
    const e2e::Outcome outcome = runDvpack(game.path(), env);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << "\n" << outcome.err;
    const Dump dump = e2e::parseDump(outcome.out);
    EXPECT_EQ(dump.rows, screenWith(c.errorRow, c.line, c.status)) << c.what;
    EXPECT_EQ(dump.cursor, c.cursor) << c.what;
    // The rows hold characters only, so the colours are checked on their own: the cell at column 1
    // and the one at column 3 must differ in attribute.
    if (c.errorRow > 0) {
        EXPECT_EQ(e2e::attrAt(dump, 1, c.errorRow), 0x0C) << c.what;
        EXPECT_EQ(e2e::attrAt(dump, 3, c.errorRow), 0x04) << c.what;
    }
    // The expected snapshots call the folder of the run "<run>", so the real one is put through
    // withRunFolder before the comparison.
    Snapshot after = withRunFolder(snapshot());
    // The count comes first because operator[] would add an empty journal entry to the snapshot. A
    // journal with a commit line after its first line is reduced to one word, so its other
    // contents are not compared; one without it keeps its bytes and fails against "committed".
    if (after.count("DVPACK.JNL") != 0 && after["DVPACK.JNL"].find("\ncommit v2 ") != std::string::npos) {
        after["DVPACK.JNL"] = "committed";
    }
    EXPECT_EQ(after, c.after(before)) << c.what;
    // Holds for each case, also when TMP pointed there: a failed run must take its temporary file
    // away again.
    EXPECT_EQ(snapshot(other.path()), Snapshot{}) << c.what;
    // Leaves the game directory before it goes out of scope.
    ASSERT_EQ(::chdir("/"), 0);
}

// Column and row come first. A run that stops this early shows its error on row 2 and leaves the
// cursor on the row below.
const char* kBeforeWindow = "1 3 shape 6 7 page 0";
// A stop with the error on row 11, again with the cursor one row below it.
const char* kAfterStop = "1 12 shape 7 8 page 0";
// Where a run that went through to the end leaves the cursor, with or without an error line.
const char* kAtStart = "1 1 shape 7 8 page 0";

// The exit code does not simply follow from the error line: -130 goes with 13 when the run stops
// and with 1 when it finishes all the same. Status, cursor and files tell the two apart.
TEST(Dvpack, EachFailureItsLineExitCodeAndFiles) {
    const std::string cantOpen = errorLine("0010", "Unable to open Player Data File (PLAYER.DAT) for reading");
    const std::string tooSmall = errorLine("0005", "Total File Size less then a Record, Nothing to do");
    const std::string corrupt = errorLine("-050", "Incorrect Player Data File Size, File Corrupt");
    // The inner function holds its own copy of the bytes, because it runs long after this call has
    // returned. The mail file is there so that "unchanged" covers more than the player file.
    const auto players = [](const std::string& bytes) {
        return [bytes](const std::string&) {
            putFile("PLAYER.DAT", bytes);
            putFile("MAIL2.DAT", "mail");
        };
    };
    // The sizes sit around the record length of 236 bytes: 0 and 235 are less than one record and
    // give 5, while 237 is one byte over one record and 471 one byte short of two, and both give
    // 50. With TMP on another file system the last step fails, since a rename cannot cross file
    // systems, and the old player file must still be whole.
    const Case cases[] = {
        {"no player file", [](const std::string&) { putFile("MAIL2.DAT", "mail"); }, {}, 10, 2, cantOpen, "",
         kBeforeWindow, unchanged},
        {"0 bytes", players(""), {}, 5, 2, tooSmall, "", kBeforeWindow, unchanged},
        {"235 bytes", players(kOriginal.substr(0, 235)), {}, 5, 2, tooSmall, "", kBeforeWindow, unchanged},
        {"237 bytes", players(kOriginal.substr(0, 237)), {}, 50, 2, corrupt, "", kBeforeWindow, unchanged},
        {"471 bytes", players(kOriginal.substr(0, 471)), {}, 50, 2, corrupt, "", kBeforeWindow, unchanged},
        {"the temporary file on another file system", players(kOriginal), {"TMP=@"}, 20, 11,
         errorLine("-020", "Unable to rename Player Data File"), "", kAfterStop, unchanged},
        {"a directory, with a file in it, where mail must go",
         [](const std::string&) {
             // Slot 2 becomes slot 1, so MAIL2.DAT has to go to MAIL1.DAT, where a directory that
             // is not empty stands in the way.
             putFile("PLAYER.DAT", kOriginal);
             makeDir("MAIL1.DAT");
             putFile("MAIL1.DAT/LETTER", "kept");
             putFile("MAIL2.DAT", "moving");
         },
         {}, 1, 11, errorLine("-130", "Error Reading or Writing Mail File(s)"), "Done", kAtStart,
         [](Snapshot before) {
             // The packing and the mail move both go through. The directory is not deleted but set
             // aside with its letter, and the error line is the sign of it.
             before["PLAYER.DAT"] = kPacked;
             before["MAIL1.DAT"] = "moving";
             before.erase("MAIL2.DAT");
             before.erase("MAIL1.DAT/LETTER");
             before["DVPACK.OLD"] = "<dir>";
             before["DVPACK.OLD/<run>"] = "<dir>";
             before["DVPACK.OLD/<run>/MAIL1.DAT"] = "<dir>";
             before["DVPACK.OLD/<run>/MAIL1.DAT/LETTER"] = "kept";
             return before;
         }},
        {"a read-only mail file that would have to move",
         [](const std::string&) {
             // The same move from slot 2 to slot 1, but the file may not be written. This stops
             // the run before the player file is replaced, hence 13 and no change at all.
             putFile("PLAYER.DAT", kOriginal);
             putFile("MAIL2.DAT", "moving");
             makeReadOnly("MAIL2.DAT");
         },
         {}, 13, 11, errorLine("-130", "Error Reading or Writing Mail File(s)"), "", kAfterStop, unchanged},
        {"a read-only marriage file",
         [](const std::string&) {
             // Slot 4 becomes slot 2, so the file would need a new number.
             putFile("PLAYER.DAT", kOriginal);
             putFile("MARRAGE.DAT", "4\r\n");
             makeReadOnly("MARRAGE.DAT");
         },
         {}, 1, 11, errorLine("0200", "Unable to save updated marrage status"), "Done", kAtStart,
         // The journal stays, so the next run saves the marriage.
         [](Snapshot before) {
             // MARRAGE.DAT is not mentioned here, so it must still hold the old "4", although the
             // player file is already packed.
             before["PLAYER.DAT"] = kPacked;
             before["DVPACK.JNL"] = "committed";
             return before;
         }},
    };
    for (const Case& c : cases) runCase(c);
}

// On a file system in memory, as 65535 names take a while on a disk.
TEST(Dvpack, EveryTemporaryNameTaken) {
    runCase({"every temporary name taken",
             [](const std::string&) {
                 putFile("PLAYER.DAT", kOriginal);
                 // The taken names are part of the snapshot before the run, so "unchanged" also
                 // proves that none of them was overwritten or removed.
                 takeEveryTempName();
             },
             {}, 11, 11, errorLine("-010", "Unable to make Temp Player Data File"), "", kAfterStop, unchanged},
            "/dev/shm");
}

// The marriage number follows its player: 3 in DLLL becomes 2. A dropped player or a slot that
// does not exist gives -1. For 65539 this matters because cut to 16 bits it would be 3, a live
// slot in LLLL. A number is written back with a line end even when it stays the same, while a file
// without a number is left alone.
TEST(Dvpack, CompletedRuns) {
    // A directory before and after, as name and content, with "<dir>" as the content of a
    // directory.
    struct Packing {
        const char* what;
        Snapshot before;
        // The whole directory, not just the changes: a journal, a set-aside folder or a temporary
        // file left behind would fail the case.
        Snapshot after;
    };
    // Mail moves with its record and goes when the record is dropped: in LDL, MAIL2.DAT takes the
    // place of MAIL1.DAT. Mail past the last slot stays, as MAIL3.DAT does with three records.
    // Moved mail is treated as text, so a lone line feed gains a carriage return and everything
    // from 1Ah on is lost; mail that keeps its slot keeps its bytes. A record with only some of
    // the deletion marks is live.
    const Packing cases[] = {
        {"nothing to drop",
         {{"PLAYER.DAT", records("LLL")}, {"MAIL1.DAT", "a\x1A\nb"}, {"MARRAGE.DAT", "1"}},
         {{"PLAYER.DAT", records("LLL")}, {"MAIL1.DAT", "a\x1A\nb"}, {"MARRAGE.DAT", "1\r\n"}}},
        {"a dropped slot between two live ones",
         {{"PLAYER.DAT", records("LDL")}, {"MAIL1.DAT", "dropped"}, {"MAIL2.DAT", "moves\r\n"}},
         {{"PLAYER.DAT", liveRecord(0) + liveRecord(2)}, {"MAIL1.DAT", "moves\r\n"}}},
        {"every record dropped",
         {{"PLAYER.DAT", records("DDD")}, {"MAIL0.DAT", "0"}, {"MAIL2.DAT", "2"}, {"MAIL3.DAT", "3"}},
         {{"PLAYER.DAT", ""}, {"MAIL3.DAT", "3"}}},
        {"partial markers are live",
         {{"PLAYER.DAT", partlyMarkedRecord(0, {0, 1}) + partlyMarkedRecord(1, {0, 1, 21}) + deletedRecord(2) +
                             partlyMarkedRecord(3, {1, 21, 22})},
          {"MAIL3.DAT", "three"}},
         {{"PLAYER.DAT", partlyMarkedRecord(0, {0, 1}) + partlyMarkedRecord(1, {0, 1, 21}) +
                             partlyMarkedRecord(3, {1, 21, 22})},
          {"MAIL2.DAT", "three"}}},
        {"mail with 1Ah and lone line feeds",
         {{"PLAYER.DAT", records("DL")}, {"MAIL1.DAT", "one\ntwo\r\nthree\x1A\r\nlost"}},
         {{"PLAYER.DAT", liveRecord(1)}, {"MAIL0.DAT", "one\r\ntwo\r\nthree"}}},
        {"the married player moves",
         {{"PLAYER.DAT", records("DLLL")}, {"MARRAGE.DAT", "3\r\n"}},
         {{"PLAYER.DAT", liveRecord(1) + liveRecord(2) + liveRecord(3)},
          {"MARRAGE.DAT", "2\r\n"}}},
        {"the married player dropped",
         {{"PLAYER.DAT", records("LLD")}, {"MARRAGE.DAT", "2"}},
         {{"PLAYER.DAT", liveRecord(0) + liveRecord(1)}, {"MARRAGE.DAT", "-1\r\n"}}},
        {"no such slot",
         {{"PLAYER.DAT", records("LLLL")}, {"MARRAGE.DAT", "65539"}},
         {{"PLAYER.DAT", records("LLLL")}, {"MARRAGE.DAT", "-1\r\n"}}},
        {"nobody married",
         {{"PLAYER.DAT", records("DL")}, {"MARRAGE.DAT", "-1"}},
         {{"PLAYER.DAT", liveRecord(1)}, {"MARRAGE.DAT", "-1\r\n"}}},
        {"no number",
         {{"PLAYER.DAT", records("DL")}, {"MARRAGE.DAT", "\r\n"}},
         {{"PLAYER.DAT", liveRecord(1)}, {"MARRAGE.DAT", "\r\n"}}},
        {"a lower-case directory",
         {{"player.dat", records("LDL")}, {"mail2.dat", "two"}, {"marrage.dat", "2"}},
         {{"player.dat", liveRecord(0) + liveRecord(2)}, {"mail1.dat", "two"}, {"marrage.dat", "1\r\n"}}},
        {"a temporary file left by someone else",
         {{"PLAYER.DAT", records("DL")}, {"RCTP0.$$$", "not ours"}},
         {{"PLAYER.DAT", liveRecord(1)}, {"RCTP0.$$$", "not ours"}}},
        {"a PLTMP directory for the temporary file",
         {{"PLAYER.DAT", records("DL")}, {"PLTMP", "<dir>"}},
         {{"PLAYER.DAT", liveRecord(1)}, {"PLTMP", "<dir>"}}},
    };
    for (const Packing& p : cases) {
        // Exit code 1 with no error line is the normal end under the default codes. The functions
        // may hold p by reference, as runCase calls them before it returns.
        runCase({p.what,
                 [&](const std::string&) {
                     for (const auto& [name, content] : p.before) {
                         if (content == "<dir>") {
                             makeDir(name);
                         } else {
                             putFile(name, content);
                         }
                     }
                 },
                 {}, 1, 0, "", "", kAtStart, [&](const Snapshot&) { return p.after; }});
    }
}

// Drops every third slot, starting with slot 0, so nearly every live record has to move.
std::string manyRecords(int count) {
    std::string bytes;
    // The size is known beforehand, so the string need not grow and copy itself again and again.
    bytes.reserve(static_cast<std::size_t>(count) * kRecord);
    for (int slot = 0; slot < count; ++slot) {
        bytes += slot % 3 == 0 ? deletedRecord(static_cast<std::uint16_t>(slot)) : liveRecord(static_cast<std::uint16_t>(slot));
    }
    return bytes;
}

TEST(Dvpack, AsManyRecordsAsTheGameCanNumberAndOneMore) {
    const std::string full = manyRecords(32768);
    std::string packed;
    // Must use the same rule as manyRecords, or the expected file no longer fits the input.
    for (int slot = 0; slot < 32768; ++slot) {
        if (slot % 3 != 0) packed += liveRecord(static_cast<std::uint16_t>(slot));
    }
    // The last slot's mail goes to the last new slot, 21844.
    runCase({"32768 records",
             [&](const std::string&) {
                 // Of slots 0 to 32767, 10923 are divisible by 3 and dropped, all of them below
                 // 32767, so that slot becomes 32767 - 10923 = 21844. Mail and marriage both have
                 // to end there.
                 putFile("PLAYER.DAT", full);
                 putFile("MAIL32767.DAT", "last");
                 putFile("MARRAGE.DAT", "32767");
             },
             {}, 1, 0, "", "", kAtStart,
             [&](const Snapshot&) {
                 return Snapshot{{"PLAYER.DAT", packed}, {"MAIL21844.DAT", "last"}, {"MARRAGE.DAT", "21844\r\n"}};
             }});
    runCase({"32769 records",
             [&](const std::string&) {
                 // The size is still a whole number of records, so the refusal can come only from
                 // there being too many.
                 putFile("PLAYER.DAT", full + liveRecord(1));
                 putFile("MAIL32767.DAT", "last");
             },
             {}, 50, 2, errorLine("-050", "Incorrect Player Data File Size, File Corrupt"), "", kBeforeWindow,
             unchanged});
}

TEST(Dvpack, AskedWhatItDoesItAnswersAndTouchesNothing) {
    struct Ask {
        std::vector<std::string> arguments;
        // Only the beginning of the output is fixed; the rest of the help or version text may
        // change freely.
        std::string starts;
    };
    // In the last case the operand names no directory, yet the version is still printed with exit
    // code 0.
    const Ask asks[] = {
        {{"-h"}, "Usage: dvpack"},
        {{"--help"}, "Usage: dvpack"},
        {{"ignored", "--version"}, "dvpack "},
    };
    for (const Ask& a : asks) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        putFile("PLAYER.DAT", kOriginal);
        const Snapshot before = snapshot();
        const e2e::Outcome outcome = runDvpack(game.path(), {}, a.arguments);
        EXPECT_EQ(outcome.exitCode, 0) << a.arguments.back();
        // With 0 as its start position rfind can match only at the front, which makes this a
        // prefix test.
        EXPECT_EQ(outcome.out.rfind(a.starts, 0), 0u) << outcome.out;
        // A screen dump has a cursor line, so finding none means that no dump was written.
        EXPECT_EQ(outcome.out.find("cursor "), std::string::npos) << "no screen is shown";
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(snapshot(), before);
        ASSERT_EQ(::chdir("/"), 0);
    }
}

// Started elsewhere, it works in the directory named and nowhere else.
TEST(Dvpack, TheOperandIsTheDataDirectory) {
    struct Case {
        const char* what;
        // A function, because the absolute path exists only once the temporary directory has been
        // made.
        std::function<std::vector<std::string>(const std::string& game)> arguments;
        int exitCode;
        Snapshot after;
    };
    // The relative operand counts from the directory the run starts in, which lies beside the game
    // directory. With --check the run ends with 0 and the player file keeps its deleted records.
    const Case cases[] = {
        {"absolute", [](const std::string& game) { return std::vector<std::string>{game}; }, 1,
         {{"PLAYER.DAT", kPacked}}},
        {"relative", [](const std::string&) { return std::vector<std::string>{"../game"}; }, 1,
         {{"PLAYER.DAT", kPacked}}},
        {"after --", [](const std::string&) { return std::vector<std::string>{"--quiet", "--", "../game"}; }, 1,
         {{"PLAYER.DAT", kPacked}}},
        {"checked", [](const std::string& game) { return std::vector<std::string>{"--check", game}; }, 0,
         {{"PLAYER.DAT", kOriginal}}},
    };
    for (const Case& c : cases) {
        const TempDir top;
        const std::string game = top.path() + "/game";
        const std::string elsewhere = top.path() + "/elsewhere";
        // Full paths are used all through, so the test itself never changes directory.
        makeDir(game);
        makeDir(elsewhere);
        putFile(game + "/PLAYER.DAT", kOriginal);
        const e2e::Outcome outcome = runDvpack(elsewhere, {}, c.arguments(game));
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << "\n" << outcome.err;
        EXPECT_EQ(snapshot(game), c.after) << c.what;
        // No file may appear where the run was started, not even a journal or a temporary one.
        EXPECT_EQ(snapshot(elsewhere), Snapshot{}) << c.what;
        // Picks the two cases with nothing but the operand; the others pass --quiet or --check,
        // and their messages are not checked here.
        if (c.exitCode == 1 && c.arguments(game).size() == 1) {
            EXPECT_EQ(outcome.err, e2e::namingDirectory(game, "dvpack: PLAYER.DAT: 5 records, 3 kept, 2 dropped; 0 "
                                                              "mail files moved, 0 deleted, 0 set aside\n"))
                << c.what;
        }
    }
}

// No directory, or two: refused at once, even while another run holds the
// directory, and nothing touched.
TEST(Dvpack, AnOperandThatIsNoDirectoryIsRefusedBeforeAnythingIsTouched) {
    struct Ask {
        std::vector<std::string> arguments;
        std::string line;
    };
    // An empty operand is refused like a missing directory rather than passed over. With two
    // operands the message names the second, even if both are the same directory.
    const Ask asks[] = {
        {{"/Q"}, "dvpack: no data directory /Q: No such file or directory\n"},
        {{"PLAYER.DAT"}, "dvpack: no data directory PLAYER.DAT: Not a directory\n"},
        {{""}, "dvpack: no data directory : No such file or directory\n"},
        {{".", "/Q"}, "dvpack: one data directory only, not also /Q; dvpack --help says how\n"},
        {{"--check", ".", "."}, "dvpack: one data directory only, not also .; dvpack --help says how\n"},
    };
    for (const Ask& a : asks) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        putFile("PLAYER.DAT", kOriginal);
        putFile("DVPACK.JNL", "not a journal\n");
        // Taken before the lock and compared while it is still held, so the lock itself must not
        // show up in the listing.
        const Snapshot before = snapshot();
        const e2e::HeldLock other(game.path());
        ASSERT_TRUE(other.held());
        // The streams stay apart so that the error text can be compared exactly and the output
        // shown to be empty.
        e2e::Started run(game.path(), {}, e2e::Streams::Apart, a.arguments);
        // Waits for the line while the lock is held, so this must come before finish(). A run that
        // asked for the lock first would still be waiting and show nothing.
        ASSERT_TRUE(run.awaitErr(a.line)) << a.line;
        const e2e::Outcome outcome = run.finish();
        EXPECT_EQ(outcome.exitCode, 2) << a.line;
        EXPECT_EQ(outcome.err, a.line);
        EXPECT_EQ(outcome.out, "") << "no screen is shown";
        EXPECT_EQ(snapshot(), before);
        ASSERT_EQ(::chdir("/"), 0);
    }
}

// Unix codes tell a completed run without error lines (0) from one with them
// (1); a run that stops keeps its code, and the DOS codes stay the default.
TEST(Dvpack, UnixExitCodesTellWhetherACompletedRunShowedErrorLines) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<std::string> arguments;
        int exitCode;
    };
    // The married player in slot 4 is live and moves to slot 2, so there is something to save and
    // saving it works.
    const auto clean = [] {
        putFile("PLAYER.DAT", kOriginal);
        putFile("MARRAGE.DAT", "4");
    };
    // The same run except that the new number cannot be written: it completes but shows error
    // 0200.
    const auto marriageNotSaved = [] {
        putFile("PLAYER.DAT", kOriginal);
        putFile("MARRAGE.DAT", "4");
        makeReadOnly("MARRAGE.DAT");
    };
    // One byte short of a record, so the run stops before packing anything.
    const auto tooSmall = [] { putFile("PLAYER.DAT", kOriginal.substr(0, 235)); };
    // Clean and error 0200 both give 1 under the DOS codes; only the Unix codes tell them apart,
    // as 0 and 1. The stop keeps its 5 under Unix codes, and when the option is given twice the
    // last one counts. An unknown value gives 2.
    const Case cases[] = {
        {"clean, unix", clean, {"--exit-codes=unix"}, 0},
        {"clean, dos", clean, {"--exit-codes=dos"}, 1},
        {"clean, the default", clean, {}, 1},
        {"clean, the last one decides", clean, {"--exit-codes=unix", "--exit-codes=dos"}, 1},
        {"error 0200, unix", marriageNotSaved, {"--exit-codes=unix"}, 1},
        {"error 0200, the default", marriageNotSaved, {}, 1},
        {"a stop, unix", tooSmall, {"--exit-codes=unix"}, 5},
        {"a bad value", clean, {"--exit-codes=posix"}, 2},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        c.setUp();
        const e2e::Outcome outcome = runDvpack(game.path(), {}, c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << "\n" << outcome.err;
        ASSERT_EQ(::chdir("/"), 0);
    }
}

// Refused before the lock: with another run holding it, the refusal comes at
// once instead of a wait.
TEST(Dvpack, AnUnknownOptionIsRefusedBeforeAnythingIsTouched) {
    struct Ask {
        std::vector<std::string> arguments;
        // The option that the message must name, which need not be the first argument.
        std::string named;
    };
    // An unknown option is refused wherever it stands, after an operand or before --help; a
    // request for help does not save it.
    const Ask asks[] = {
        {{"--chek"}, "--chek"},
        {{"PLAYER.DAT", "--dry-run"}, "--dry-run"},
        {{"-x", "--help"}, "-x"},
    };
    for (const Ask& a : asks) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        putFile("PLAYER.DAT", kOriginal);
        putFile("DVPACK.JNL", "not a journal\n");
        const Snapshot before = snapshot();
        // Lives to the end of the loop body, so the lock is held for the whole life of the run.
        const e2e::HeldLock other(game.path());
        ASSERT_TRUE(other.held());
        const std::string line = "dvpack: unknown option " + a.named + "; dvpack --help lists the options\n";
        e2e::Started run(game.path(), {}, e2e::Streams::Apart, a.arguments);
        // Seeing the line here shows that the refusal did not wait for the lock; the exact
        // comparison below then rules out further messages.
        ASSERT_TRUE(run.awaitErr(line)) << a.named;
        const e2e::Outcome outcome = run.finish();
        EXPECT_EQ(outcome.exitCode, 2) << a.named;
        EXPECT_EQ(outcome.err, line);
        EXPECT_EQ(outcome.out, "") << "no screen is shown";
        EXPECT_EQ(snapshot(), before);
        ASSERT_EQ(::chdir("/"), 0);
    }
}

}  // namespace
