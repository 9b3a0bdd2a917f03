// The text of a check: the slots kept and dropped in runs, each mail file's
// way, the marriage, the error lines with what a run does after each, the
// summary line only for a run that would pack, and the exit code.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "packer/check/forecast.h"
#include "packer_test.h"

namespace {

TEST(Forecast, SlotsInRuns) {
    // newSlots is indexed by the old slot and holds the new one, or -1 for a dropped slot.
    struct Case {
        std::vector<std::int16_t> newSlots;
        std::string kept;
        std::string dropped;
    };
    // A run goes on while old and new slots both rise by one, and the arrow is left out where
    // nothing moves. In {0, 1, -1, -1, 2, 3, -1}, slots 0 and 1 stay, giving "0-1"; 4 and 5 become
    // 2 and 3, giving "4-5 -> 2-3"; the -1 entries give "2-3, 6".
    const Case cases[] = {
        {{}, "none", "none"},
        {{0}, "0", "none"},
        {{-1}, "none", "0"},
        {{0, 1, 2}, "0-2", "none"},
        {{-1, 0, 1}, "1-2 -> 0-1", "0"},
        {{0, -1, 1, -1, 2}, "0, 2 -> 1, 4 -> 2", "1, 3"},
        {{0, 1, -1, -1, 2, 3, -1}, "0-1, 4-5 -> 2-3", "2-3, 6"},
        {{-1, -1, -1}, "none", "0-2"},
        {{-1, 0, -1, -1, 1, 2}, "1 -> 0, 4-5 -> 1-2", "0, 2-3"},
    };
    // The cases have no names, so the expected text serves to tell them apart in a failure.
    for (const Case& c : cases) {
        EXPECT_EQ(keptSlots(c.newSlots), c.kept) << c.kept;
        EXPECT_EQ(droppedSlots(c.newSlots), c.dropped) << c.dropped;
    }
}

TEST(Forecast, ExitCodeOfTheFirstStopElseOneForErrorLinesElseZero) {
    // Mail errors and an unsaved marriage let a run go on and give 1 however many there are; the
    // other failures listed stop it and give their own code.
    struct Case {
        const char* what;
        std::vector<Failure> errors;
        bool endsAfterRecovery;
        int exitCode;
    };
    const Case cases[] = {
        {"no error line", {}, false, 0},
        {"mail set aside", {Failure::MailError}, false, 1},
        {"mail set aside, a marriage not saved", {Failure::MailError, Failure::CannotSaveMarriage}, false, 1},
        {"a marriage a recovery can't save", {Failure::CannotSaveMarriage}, true, 1},
        {"no player file", {Failure::CannotOpenPlayerFile}, false, 10},
        {"read-only mail", {Failure::UnmovableMail}, false, 13},
        {"renamed across file systems", {Failure::CannotRename}, false, 20},
        {"a journal that can't be read", {Failure::CannotRecover}, false, 30},
        {"a marriage file that can't be read", {Failure::WriteError}, false, 100},
    };
    for (const Case& c : cases) {
        Forecast forecast;
        // The details stay empty because the code follows from the kind of failure alone.
        for (const Failure failure : c.errors) forecast.errors.push_back({failure, {}});
        forecast.endsAfterRecovery = c.endsAfterRecovery;
        EXPECT_EQ(forecastExitCode(forecast), c.exitCode) << c.what;
    }
}

// Slots 0 and 2 live, 1 and 3 dropped, 4 live and moving to 2.
WorkPlan aPlan() {
    // The fields are filled in by hand and must agree: records is the length of newSlots, and kept
    // is the number of entries that aren't -1.
    WorkPlan plan;
    plan.records = 5;
    plan.kept = 3;
    plan.newSlots = {0, -1, 1, -1, 2};
    plan.caseReference = "PLAYER.DAT";
    // Old slot, new slot, what happens to the file, and whether a move is a plain rename. Slot 1
    // is dropped, so its mail is held, which the forecast words as deleted, and its name is free
    // for slot 2's mail.
    plan.add({1, -1, MailAction::Hold, false}, "MAIL1.DAT");
    plan.add({2, 1, MailAction::Move, true}, "MAIL2.DAT");
    // Slot 3 is dropped too, but its mail can't be deleted; the last argument is the reason shown
    // beside it.
    plan.add({3, -1, MailAction::SetAside, false}, "MAIL3.DAT", "open MAIL3.DAT: Is a directory, so it can't be deleted");
    // Not a rename, unlike slot 2's move, so both wordings of a move turn up in the text.
    plan.add({4, 2, MailAction::Move, false}, "MAIL4.DAT");
    // The married player is in the last slot, which moves, so the marriage has to change from 4 to
    // 2.
    plan.marriedSlot = 4;
    plan.newMarriedSlot = 2;
    return plan;
}

TEST(Forecast, APlanWithEveryWayOfMail) {
    Forecast forecast;
    forecast.plan = aPlan();
    forecast.tempName = "PLTMP\\RCTP0.$$$";
    forecast.leftovers = {"RCTP0.$$$"};
    forecast.marriage = RunSummary::Marriage::Saved;
    // The same reason stands in the plan's entry for MAIL3.DAT and here, and is shown twice: on
    // the mail line and under the error line.
    forecast.errors = {{Failure::MailError, {"MAIL3.DAT: open MAIL3.DAT: Is a directory, so it can't be deleted"}}};
    // The whole text is compared, so the order of the parts counts as well. The summary's numbers
    // come from the plan: two moves, one held file counted as deleted, one set aside. A mail error
    // doesn't stop a run, hence exit code 1.
    EXPECT_EQ(forecastText(forecast), packertest::namingCurrentDirectory(
              "dvpack --check: what a run in this directory would do; nothing was changed\n"
              "warning: RCTP0.$$$ may hold player data from an interrupted run; it is left as it is\n"
              "PLAYER.DAT: 5 records, 3 kept, 2 dropped\n"
              "kept: 0, 2 -> 1, 4 -> 2\n"
              "dropped: 1, 3\n"
              "temporary file: PLTMP\\RCTP0.$$$\n"
              "mail: MAIL1.DAT deleted, as slot 1 is dropped\n"
              "mail: MAIL2.DAT -> MAIL1.DAT (renamed)\n"
              "mail: MAIL3.DAT set aside in DVPACK.OLD: open MAIL3.DAT: Is a directory, so it can't be deleted\n"
              "mail: MAIL4.DAT -> MAIL2.DAT (copied as text, the old file deleted)\n"
              "MARRAGE.DAT: 4 -> 2\n"
              "ERROR #-130: Error Reading or Writing Mail File(s)... (the run goes on)\n"
              "  MAIL3.DAT: open MAIL3.DAT: Is a directory, so it can't be deleted\n"
              "summary: dvpack: PLAYER.DAT: 5 records, 3 kept, 2 dropped; 2 mail files moved, 1 deleted, 1 set "
              "aside; MARRAGE.DAT 4 -> 2\n"
              "exit code 1: a run would complete, with the error lines above\n"));
}

// Each name and reason the directory's owner could have a hand in stays on
// its own line, its bytes shown.
TEST(Forecast, NoNameMakesALineOfItsOwn) {
    // The newline would begin a false line and the escape sequence would clear the terminal if
    // either were passed on raw.
    const std::string forged = "X\ndvpack: PLAYER.DAT: forged\x1b[2J";
    const std::string shown = "X\\x0advpack: PLAYER.DAT: forged\\x1b[2J";
    Forecast forecast;
    // The forged text goes into each field set below that can carry a name or a reason: the
    // recovery, a leftover, the temporary file, an error's detail and an uncertain point.
    forecast.journal = "DVPACK.JNL";
    forecast.recovery = "held " + forged;
    forecast.leftovers = {"PLTMP\\" + forged};
    forecast.plan = aPlan();
    forecast.tempName = forged;
    forecast.errors = {{Failure::MailError, {"open " + forged + ": Is a directory"}}};
    forecast.uncertain = {forged};
    const std::string text = forecastText(forecast);
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    // The newline in front matters: the same words do appear in the text, but after an escaped
    // "\x0a" and so in the middle of a line.
    EXPECT_EQ(text.find("\ndvpack: PLAYER.DAT: forged"), std::string::npos) << text;
    // Being free of raw bytes is not enough, as dropping the names would pass that too; each must
    // appear in its place with its bytes escaped.
    for (const std::string& line : {"DVPACK.JNL: held " + shown + "\n", "warning: PLTMP\\" + shown + " may hold",
                                   "temporary file: " + shown + "\n", "  open " + shown + ": Is a directory\n",
                                   "not known before it is done: " + shown + "\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

// Names as the directory spells them.
TEST(Forecast, NamesInTheCaseOfTheDirectory) {
    Forecast forecast;
    forecast.playerName = "player.dat";
    forecast.plan = aPlan();
    // The shared plan's mail has upper-case names, which would get in the way here.
    forecast.plan->mail.clear();
    forecast.plan->caseReference = "player.dat";
    // Only the old name is handed over; the new one, mail1.dat, has to be formed, and must come
    // out in lower case like the rest.
    forecast.plan->add({2, 1, MailAction::Move, false}, "mail2.dat");
    const std::string text = forecastText(forecast);
    EXPECT_NE(text.find("\nplayer.dat: 5 records, 3 kept, 2 dropped\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nmail: mail2.dat -> mail1.dat (copied as text, the old file deleted)\n"), std::string::npos)
        << text;
}

TEST(Forecast, EachStateOfTheMarriage) {
    // line is the marriage's whole line in the forecast, and summaryEnd is how the summary line
    // closes for the same state.
    struct Case {
        RunSummary::Marriage marriage;
        std::string line;
        std::string summaryEnd;
    };
    const Case cases[] = {
        {RunSummary::Marriage::None, "MARRAGE.DAT: none, no marriage to follow", "0 set aside\n"},
        {RunSummary::Marriage::Saved, "MARRAGE.DAT: 4 -> 2", "MARRAGE.DAT 4 -> 2\n"},
        {RunSummary::Marriage::NotSaved, "MARRAGE.DAT: 4 -> 2, which can't be saved: it keeps 4",
         "MARRAGE.DAT 4 -> 2 not saved, left as it was\n"},
        {RunSummary::Marriage::NoNumber, "MARRAGE.DAT: holds no number, left as it is",
         "MARRAGE.DAT holds no number, left as it was\n"},
        {RunSummary::Marriage::Unreadable, "MARRAGE.DAT: can't be read, left as it is",
         "MARRAGE.DAT unreadable, left as it was\n"},
    };
    for (const Case& c : cases) {
        Forecast forecast;
        forecast.plan = aPlan();
        // With no mail the summary's mail counts end in "0 set aside", which is where the line
        // closes when there is no marriage to tell of.
        forecast.plan->mail.clear();
        // The plan says 4 -> 2 in every case, even for None, so the state alone decides the
        // wording.
        forecast.marriage = c.marriage;
        const std::string text = forecastText(forecast);
        // The newlines on both sides make this match a whole line, so "4 -> 2" can't pass by
        // matching the start of the longer NotSaved line.
        EXPECT_NE(text.find("\n" + c.line + "\n"), std::string::npos) << c.line << "\n" << text;
        const std::size_t summary = text.find("\nsummary: ");
        ASSERT_NE(summary, std::string::npos) << c.line;
        // summary is the place of the newline before the line, so the line starts one further on
        // and the length takes in its closing newline. With newlines at 100 and 150, it is the 50
        // characters from 101 to 150.
        const std::string line = text.substr(summary + 1, text.find('\n', summary + 1) - summary);
        EXPECT_TRUE(line.ends_with(c.summaryEnd)) << line;
    }
}

// A run that stops writes no summary; the plan is what it would have done.
TEST(Forecast, AStopEndsTheListAndLeavesNoSummary) {
    Forecast forecast;
    forecast.plan = aPlan();
    forecast.marriage = RunSummary::Marriage::Saved;
    // Unlike a MailError, this failure stops the run, though both print the same ERROR #-130 line.
    forecast.errors = {{Failure::UnmovableMail, {"MAIL2.DAT is read-only, so it can't be moved"}}};
    const std::string text = forecastText(forecast);
    // The plan is still listed, but under a heading that says it would not be carried out.
    EXPECT_NE(text.find("\nwhat a run would do, were it not for the error below:\nPLAYER.DAT: 5 records"),
              std::string::npos)
        << text;
    // Checking the end shows that nothing, a summary included, stands between the error with its
    // detail and the exit code.
    EXPECT_TRUE(text.ends_with("ERROR #-130: Error Reading or Writing Mail File(s)... (the run stops here with exit "
                               "code 13 and changes nothing)\n"
                               "  MAIL2.DAT is read-only, so it can't be moved\n"
                               "exit code 13: a run would stop at the last error above\n"))
        << text;
}

TEST(Forecast, AStopBeforeThePlan) {
    // No plan is set, so the whole text is the opening line, the error and the exit code, without
    // even the heading that a stopped plan gets.
    Forecast forecast;
    forecast.errors = {{Failure::CannotOpenPlayerFile, {"open PLAYER.DAT: No such file or directory"}}};
    EXPECT_EQ(forecastText(forecast),
              "dvpack --check: what a run in this directory would do; nothing was changed\n"
              "ERROR #0010: Unable to open Player Data File (PLAYER.DAT) for reading... (the run stops here with "
              "exit code 10 and changes nothing)\n"
              "  open PLAYER.DAT: No such file or directory\n"
              "exit code 10: a run would stop at the last error above\n");
}

// A directory that holds an interrupted run's journal, and what a run does with it.
Forecast withJournal(std::string recovery) {
    Forecast forecast;
    // The journal's name and the recovery text share one line, joined by a colon.
    forecast.journal = "DVPACK.JNL";
    forecast.recovery = std::move(recovery);
    return forecast;
}

TEST(Forecast, AnInterruptedRunAndWhatCantBeKnown) {
    Forecast forecast = withJournal("an interrupted run, which a run undoes first");
    forecast.plan = aPlan();
    // The search below fixes the place of this line: after the plan and directly before the
    // summary. It is no error, so the summary is still written.
    forecast.uncertain = {"the undo puts back MAIL2.DAT first"};
    const std::string text = forecastText(forecast);
    EXPECT_NE(text.find("\nDVPACK.JNL: an interrupted run, which a run undoes first\nPLAYER.DAT: "), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nnot known before it is done: the undo puts back MAIL2.DAT first\nsummary: "),
              std::string::npos)
        << text;
}

// A marriage the recovery can't save ends the run before it packs.
TEST(Forecast, ARunThatEndsAfterTheRecoveryPacksNothing) {
    Forecast forecast =
        withJournal("an interrupted run that had put the packed file on disk, which a run finishes first");
    // By itself this failure lets a run go on, and its error line says so; the flag set next is
    // what ends the run.
    forecast.errors = {{Failure::CannotSaveMarriage, {"MARRAGE.DAT is read-only"}}};
    forecast.endsAfterRecovery = true;
    const std::string text = forecastText(forecast);
    // Nothing is packed, so there is nothing to sum up; the closing line names the journal
    // instead, with 1 as the exit code.
    EXPECT_EQ(text.find("summary: "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("ERROR #0200: Unable to save updated marrage status... (the run goes on)\n"
                               "  MARRAGE.DAT is read-only\n"
                               "exit code 1: a run would deal with DVPACK.JNL and end there\n"))
        << text;
}

}  // namespace
