// The summary line the real dvpack leaves on standard error: after every
// completed run, the last of all, with what its failures left; none after
// a stop, none with --quiet.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "packer/game_dir.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;

// As the counts below show, an L is a record that is kept and a D one that is dropped. Slots count
// from 0, so 0, 2 and 4 stay.
const std::string kOriginal = records("LDLDL");

// Slots 1 and 3 dropped with their mail, 2 and 4 moved to 1 and 2.
void fullGame() {
    putFile("PLAYER.DAT", kOriginal);
    // Gives two moves (MAIL2 to MAIL1, MAIL4 to MAIL2) and two deletions (the old MAIL1 and
    // MAIL3). The marriage number 4 follows its player to slot 2.
    for (const char* name : {"MAIL1.DAT", "MAIL2.DAT", "MAIL3.DAT", "MAIL4.DAT"}) putFile(name, name);
    putFile("MARRAGE.DAT", "4\r\n");
}

// One directory to build, one run and its expected end. setUp uses plain file names, so it must be
// called with the game directory as the current one.
struct Case {
    const char* what;
    std::function<void()> setUp;
    std::vector<std::string> arguments;
    int exitCode;
    // Written with the bare PLAYER.DAT and with <run> for the dated folder; the loop brings the
    // real output and this text to the same form.
    std::string err;  // all of standard error
};

TEST(DvpackSummary, EndsEveryCompletedRunWithWhatItsFailuresLeft) {
    // Shared by the cases built on kOriginal, since trouble with mail or the marriage file doesn't
    // change the player counts.
    const std::string packed = "dvpack: PLAYER.DAT: 5 records, 3 kept, 2 dropped; ";
    const Case cases[] = {
        {"players, mail and a marriage", fullGame, {}, 1,
         packed + "2 mail files moved, 2 deleted, 0 set aside; MARRAGE.DAT 4 -> 2\n"},
        {"quiet", fullGame, {"--quiet"}, 1, ""},
        {"one record and nothing else", [] { putFile("PLAYER.DAT", records("L")); }, {}, 1,
         "dvpack: PLAYER.DAT: 1 record, 1 kept, 0 dropped; 0 mail files moved, 0 deleted, 0 set aside\n"},
        {"the married player dropped",
         [] {
             // Slot 2 is the D, so the married player has no new slot and the number becomes -1.
             putFile("PLAYER.DAT", records("LLD"));
             putFile("MARRAGE.DAT", "2");
         },
         {}, 1,
         "dvpack: PLAYER.DAT: 3 records, 2 kept, 1 dropped; 0 mail files moved, 0 deleted, 0 set aside; "
         "MARRAGE.DAT 2 -> -1\n"},
        {"a marriage file without a number",
         [] {
             putFile("PLAYER.DAT", kOriginal);
             putFile("MARRAGE.DAT", "\r\n");
         },
         {}, 1, packed + "0 mail files moved, 0 deleted, 0 set aside; MARRAGE.DAT holds no number, left as it was\n"},
        {"a directory where mail must go",
         [] {
             fullGame();
             ::unlink("MAIL1.DAT");
             // MAIL1.DAT belongs to a dropped player and is also where MAIL2.DAT must go. Only
             // MAIL3.DAT is then counted as deleted, and the directory as set aside.
             makeDir("MAIL1.DAT");
         },
         {}, 1,
         // The directory goes aside, so the mail after it moves as usual.
         "dvpack: MAIL1.DAT was set aside as DVPACK.OLD/<run>/MAIL1.DAT: open MAIL1.DAT: Is a directory, so it "
         "can't be deleted\n" +
             packed + "2 mail files moved, 1 deleted, 1 set aside; MARRAGE.DAT 4 -> 2\n"},
        {"a read-only marriage file",
         [] {
             fullGame();
             // The mail is moved all the same; only the new number can't be saved, and the summary
             // has to say so after the two lines about the failure.
             makeReadOnly("MARRAGE.DAT");
         },
         {}, 1,
         "dvpack: open MARRAGE.DAT: Permission denied\ndvpack: MARRAGE.DAT keeps its old number; DVPACK.JNL is "
         "kept, and the next run saves it\n" +
             packed +
             "2 mail files moved, 2 deleted, 0 set aside; MARRAGE.DAT 4 -> 2 not saved, left as it was\n"},
        {"a marriage file in two spellings",
         [] {
             fullGame();
             // Needs a file system that tells case apart. Neither file's number is used, yet
             // players and mail are packed as usual.
             putFile("marrage.dat", "0");
         },
         {}, 1,
         "dvpack: open MARRAGE.DAT: another file's name differs from it only in case\n" + packed +
             "2 mail files moved, 2 deleted, 0 set aside; MARRAGE.DAT unreadable, left as it was\n"},
        {"a stop before the window", [] { putFile("PLAYER.DAT", kOriginal.substr(0, 235)); }, {}, 5,
         "dvpack: PLAYER.DAT: 235 bytes is less than one 236-byte record\n"},
    };
    for (const Case& c : cases) {
        const TempDir game;
        ASSERT_EQ(::chdir(game.path().c_str()), 0);
        c.setUp();
        // The run enters the directory by itself; the chdir above is for setUp.
        const e2e::Outcome outcome = e2e::runDvpack(game.path(), {}, c.arguments);
        // A completed run ends with 1 even when the marriage file failed, so only the text tells
        // those cases apart. The file one byte short of a record stops with 5 and leaves no
        // summary.
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what;
        // The run's folder is named by the clock.
        EXPECT_EQ(std::regex_replace(outcome.err, std::regex("\\d{8}-\\d{6}"), "<run>"), e2e::namingDirectory(game.path(), c.err))
            << c.what;
        // The working directory belongs to the whole test process, so it is left before game goes
        // out of scope.
        ASSERT_EQ(::chdir("/"), 0);
    }
}

// In one pipe with the screen's transcript: the line comes after it.
TEST(DvpackSummary, ComesAfterTheScreen) {
    const TempDir game;
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    fullGame();
    const e2e::Outcome outcome = e2e::Started(game.path(), {}, e2e::Streams::Together).finish();
    EXPECT_EQ(outcome.exitCode, 1);
    const std::string summary = e2e::namingDirectory(
        game.path(), "dvpack: PLAYER.DAT: 5 records, 3 kept, 2 dropped; 2 mail files moved, 2 deleted, 0 set aside; "
                     "MARRAGE.DAT 4 -> 2\n");
    // Guards the subtraction below, which would wrap around on a shorter output.
    ASSERT_GT(outcome.out.size(), summary.size());
    // Comparing the very end of the output shows that nothing was printed after the summary.
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - summary.size()), summary);
    // parseDump reads from the top and itself fails the test if the screen isn't whole there.
    EXPECT_EQ(e2e::parseDump(outcome.out).rows.size(), 25u);
    ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
