// What the operator is told on standard error: one line for each failure the
// run reported, naming the operation, the file and the system's reason.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "captured_stderr.h"
#include "console/screen.h"
#include "game_dir.h"
#include "packer/base/diagnostics.h"
#include "packer/run.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::CapturedStderr;
using packertest::PackerTest;
using packertest::takenDiagnostics;

// Adds nothing of its own to PackerTest; it only gives these tests their suite name.
class Diagnostics : public PackerTest {};

// The lines with "<run>" standing for the folder the run set mail aside in,
// named by the time it started.
std::string withRunFolder(std::string lines) {
    // Cases that set no mail aside have no placeholder and come back unchanged, so DVPACK.OLD is
    // not looked for when it isn't expected.
    const std::size_t at = lines.find("<run>");
    if (at == std::string::npos) return lines;
    const std::vector<std::string> runs = namesIn("DVPACK.OLD");
    // A failed EXPECT does not leave the function, so the next line still has to cope with an
    // empty list before it takes runs[0].
    EXPECT_EQ(runs.size(), 1u);
    // 5 is the length of "<run>"; only the first placeholder is replaced, so a case may name the
    // folder once.
    return lines.replace(at, 5, "DVPACK.OLD/" + (runs.empty() ? std::string() : runs[0]));
}

TEST_F(Diagnostics, OneLineForEachFailureTheRunReported) {
    // setUp runs inside a fresh directory, and lines is the whole text expected on standard error,
    // not a part of it.
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int exitCode;
        std::string lines;
    };
    // The returned lambda keeps its own copy of bytes, because the argument is gone by the time
    // the case's setUp runs.
    const auto players = [](const std::string& bytes) { return [bytes] { putFile("PLAYER.DAT", bytes); }; };
    // Five records, L kept and D dropped: slots 0, 2 and 4 become 0, 1 and 2, and 1 and 3 go. Mail
    // of slots 1 to 4 is therefore affected, while slot 0 stays put. more() runs after the player
    // file is there, and adds files or arms a fault.
    const auto packable = [](std::function<void()> more) {
        return [more] {
            putFile("PLAYER.DAT", records("LDLDL"));
            more();
        };
    };
    // Opens: the player file for its size, for its checksum and for the mail
    // check, the journal, the temporary file, the new player file. Queries:
    // the player file, then the mail of the four slots that change.
    const Case cases[] = {
        {"no player file", [] {}, 10, "dvpack: open PLAYER.DAT: No such file or directory\n"},
        {"a directory", [] { makeDir("PLAYER.DAT"); }, 10, "dvpack: open PLAYER.DAT: Is a directory\n"},
        {"two spellings",
         [] {
             // Two files can bear these names only where the file system tells case apart; the run
             // then refuses to choose between them.
             putFile("PLAYER.DAT", records("L"));
             putFile("player.dat", records("L"));
         },
         10, "dvpack: open PLAYER.DAT: another file's name differs from it only in case\n"},
        {"the query fails", packable([] { faults().failNth(Kind::Query, 1); }), 10,
         "dvpack: query PLAYER.DAT: Input/output error\n"},
        {"0 bytes", players(""), 5, "dvpack: PLAYER.DAT: 0 bytes is less than one 236-byte record\n"},
        {"235 bytes", players(std::string(235, 'x')), 5,
         "dvpack: PLAYER.DAT: 235 bytes is less than one 236-byte record\n"},
        {"237 bytes, in lower case", [] { putFile("player.dat", records("L") + "x"); }, 50,
         "dvpack: player.dat: 237 bytes is not a whole number of 236-byte records\n"},
        // PLTMP's look, then the data directory's one listing.
        {"no temporary name",
         packable([] {
             faults().failNth(Kind::Query, 2);
             faults().failNth(Kind::List, 2, dos::Repeat::FromThen);
         }),
         11, "dvpack: query PLTMP: Input/output error\ndvpack: list the current directory: Input/output error\n"},
        {"the rename fails", packable([] { faults().failNth(Kind::Rename, 1, dos::Repeat::Once, EXDEV); }), 20,
         "dvpack: link PLAYER.DAT to RCTP0.$$$: Invalid cross-device link\n"},
        {"the temporary file won't open", packable([] { faults().failNth(Kind::Open, 4); }), 40,
         "dvpack: open PLAYER.DAT: Input/output error\n"},
        {"the new player file won't open", packable([] { faults().failNth(Kind::Open, 5); }), 20,
         "dvpack: open PLAYER.PAK: Input/output error\n"},
        {"a record write falls short", packable([] { faults().failNth(Kind::ShortWrite, 2); }), 100,
         "dvpack: write PLAYER.PAK: No space left on device\n"},
        {"a read-only mail file that would have to move",
         packable([] {
             // Slot 2 moves to slot 1, so this file would have to be renamed or copied and its old
             // name removed. The run stops with 13 before changing anything.
             putFile("MAIL2.DAT", "two");
             makeReadOnly("MAIL2.DAT");
         }),
         13, "dvpack: MAIL2.DAT is read-only, so it can't be moved; nothing was changed\n"},
        {"mail set aside",
         packable([] {
             // Slot 2's mail can't be opened as a file and is set aside, while slot 4's is plain
             // and moves to slot 2. Only the first gives a line, and the run still completes with
             // 1.
             makeDir("MAIL2.DAT");
             putFile("MAIL4.DAT", "four");
         }),
         1, "dvpack: MAIL2.DAT was set aside as <run>/MAIL2.DAT: open MAIL2.DAT: Is a directory\n"},
        {"a read-only marriage file",
         packable([] {
             // Slot 4 becomes slot 2, so the file needs a new number that can't be written. The
             // players are packed all the same, hence exit code 1 and a kept journal.
             putFile("MARRAGE.DAT", "4");
             makeReadOnly("MARRAGE.DAT");
         }),
         1,
         "dvpack: open MARRAGE.DAT: Permission denied\n"
         "dvpack: MARRAGE.DAT keeps its old number; DVPACK.JNL is kept, and the next run saves it\n"},
        {"a marriage file that can't be read",
         packable([] {
             putFile("MARRAGE.DAT", "4");
             // After the one read of the five records.
             faults().failNth(Kind::Read, 2);
         }),
         100,
         "dvpack: read MARRAGE.DAT: Input/output error\n"
         "dvpack: MARRAGE.DAT can't be read, so its player's new slot can't be known; nothing was changed\n"},
        {"the temporary file stays", packable([] { faults().failNth(Kind::Delete, 1); }), 1,
         "dvpack: delete RCTP0.$$$: Input/output error\n"},
        {"in the order of the error lines",
         packable([] {
             // Both the mail and the marriage file fail in one run, so the two lines show their
             // order: mail first, then marriage.
             makeDir("MAIL2.DAT");
             makeDir("MARRAGE.DAT");
         }),
         1,
         "dvpack: MAIL2.DAT was set aside as <run>/MAIL2.DAT: open MAIL2.DAT: Is a directory\n"
         "dvpack: open MARRAGE.DAT: Is a directory\n"},
        {"nothing failed", packable([] {}), 1, ""},
    };
    for (const Case& c : cases) {
        // A directory for each case keeps one case's files from the next; withRunFolder also
        // relies on it when it expects exactly one folder in DVPACK.OLD.
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        resetConsole();
        // Comes after chdir, since the files are put down by relative names.
        c.setUp();
        EXPECT_EQ(packingRun(), c.exitCode) << c.what;
        // Some cases arm a fault that goes on failing; without this it would reach into the next
        // case.
        faults().reset();
        // Reading the diagnostics also forgets them, so each case starts with none. The folder's
        // name is looked up here, while the case's directory is still the current one.
        EXPECT_EQ(takenDiagnostics(), withRunFolder(c.lines)) << c.what;
    }
}

TEST_F(Diagnostics, KeptUntilWrittenAndWrittenOnce) {
    const CapturedStderr captured;
    diagnose("first");
    // An error with two paths reads "rename A to B: reason", the reason being the system's text
    // for EXDEV.
    diagnose(dos::Error{dos::Op::Rename, EXDEV, "PLAYER.DAT", "RCTP0.$$$"});
    // diagnose only keeps its lines: nothing may reach standard error before writeDiagnostics.
    EXPECT_EQ(captured.text(), "");
    writeDiagnostics();
    const std::string lines = "dvpack: first\ndvpack: rename PLAYER.DAT to RCTP0.$$$: Invalid cross-device link\n";
    EXPECT_EQ(captured.text(), lines);
    // The captured text is everything since the start, so an unchanged text proves that the second
    // call wrote nothing more.
    writeDiagnostics();
    EXPECT_EQ(captured.text(), lines);
}

TEST_F(Diagnostics, ToldNowGoesOutAtOnce) {
    const CapturedStderr captured;
    tellNow("waiting");
    EXPECT_EQ(captured.text(), "dvpack: waiting\n");
    // This opens a second capture inside the first and closes it again, which leaves descriptor 2
    // pointing at the outer file. An empty result shows that tellNow did not also keep its line
    // for later.
    EXPECT_EQ(takenDiagnostics(), "");
}

}  // namespace
