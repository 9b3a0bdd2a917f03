// The recovery decided once: each kind of state an interrupted run leaves is
// planned, the plan's steps are what the recovery then does to the disk, and
// --check prints that same plan.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game_dir.h"
#include "packer/check/check.h"
#include "packer/journal/journal.h"
#include "packer/recovery/recovery.h"
#include "packer/recovery/recovery_plan.h"
#include "packer/startup.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::Kind;
using packertest::CaseByCase;
using packertest::cutOffAt;
using packertest::exitCodeInChild;
using Step = RecoveryStepKind;

// Slots 0, 2 and 4 are live and slots 1 and 3 deleted, so a finished run keeps three records and
// renumbers them 0, 1 and 2.
const std::string kOriginal = records("LDLDL");
// The letters of the deleted slots 1 and 3 are dropped by a run, and those of 2 and 4 move to 1
// and 2. The marriage names slot 4, which becomes 2: the number the SaveMarriage steps below
// expect.
const Snapshot kBefore = {{"PLAYER.DAT", kOriginal}, {"MAIL1.DAT", "dropped\n"}, {"MAIL2.DAT", "two\r\n"},
                          {"MAIL3.DAT", "dropped"},  {"MAIL4.DAT", "four\n"},   {"MARRAGE.DAT", "4"}};

// What --check writes on standard output, and its exit code.
struct Checked {
    int exitCode = 0;
    std::string out;
};

// Runs the check in this process, not in a child, with descriptor 1 pointed at a temporary file
// for the length of the call and then put back.
Checked checkHere() {
    // Text already buffered has to leave before the descriptor changes, or it would land in the
    // captured output.
    std::fflush(stdout);
    const int saved = ::dup(1);
    FILE* captured = std::tmpfile();
    ::dup2(::fileno(captured), 1);
    Checked checked;
    checked.exitCode = checkDataDirectory();
    // What the check left in stdio's buffer must reach the temporary file before descriptor 1 is
    // restored.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    // The duplicated descriptor shares its file offset with captured, so after the check the
    // offset stands behind the output and reading has to start over.
    std::rewind(captured);
    // The int keeps a 0xFF byte distinct from EOF; the cast back to char comes only after that
    // test.
    for (int c; (c = std::fgetc(captured)) != EOF;) checked.out += static_cast<char>(c);
    std::fclose(captured);
    return checked;
}

// Keeps the lines that begin with start, in their order and with start cut off: "recovery: x"
// gives "x" for the start "recovery: ". A line holding start further in is passed over, as the
// search may match at position 0 only.
std::vector<std::string> linesAfter(const std::string& out, const std::string& start) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(start, 0) == 0) lines.push_back(line.substr(start.size()));
    }
    return lines;
}

// A journal that can't be read and one that isn't there both come back as nullopt, so callers
// can't tell them apart.
std::optional<FoundJournal> journalHere() {
    const dos::Result<std::optional<FoundJournal>> read = readJournal();
    return read ? *read : std::nullopt;
}

// For cases where a journal with contents must exist. EXPECT records the failure but doesn't leave
// the function, so the guard after it returns an empty plan instead of reading through an empty
// optional.
RecoveryPlan planHere() {
    const std::optional<FoundJournal> found = journalHere();
    EXPECT_TRUE(found && found->contents);
    if (!found || !found->contents) return {};
    return planRecovery(*found, "PLAYER.DAT");
}

// Looks for a file inside a HELD folder. The folder's own entry has no slash after its name, so an
// empty HELD folder left behind doesn't count.
bool hasHeldFiles(const Snapshot& files) {
    for (const auto& [name, bytes] : files) {
        if (name.find("/HELD/") != std::string::npos) return true;
    }
    return false;
}

// Joins the letters at the top of the directory into one string, such as "MAIL2.DAT=two\r\n;", so
// that a single comparison covers names and bytes alike. Letters held in a run's folder have names
// that begin with the folder's, and are left out.
std::string mailOf(const Snapshot& files) {
    std::string mail;
    for (const auto& [name, bytes] : files) {
        if (name.rfind("MAIL", 0) == 0) mail += name + "=" + bytes + ";";
    }
    return mail;
}

// Whether the disk, after the recovery, shows each step of the plan done;
// before is the directory as the run started on it.
void expectStepsDone(const RecoveryPlan& plan, const Snapshot& before, const Snapshot& after,
                     const std::string& what) {
    // A missing player file turns into a text that matches no player data, so the comparison fails
    // with a message where at() would throw.
    const auto playerData = [&] { return after.count("PLAYER.DAT") == 1 ? after.at("PLAYER.DAT") : "<missing>"; };
    for (const RecoveryStep& step : plan.steps) {
        const std::string told = what + ": " + stepText(step, plan.playerName);
        switch (step.kind) {
        case Step::DeletePackedFile:
        case Step::DropSecondName:
        case Step::DeleteTempFile:
        case Step::RemoveJournal: EXPECT_EQ(after.count(step.path), 0u) << told; break;
        // The temporary name is renamed over the player file, so it must be gone as well as the
        // original bytes be back.
        case Step::PutOriginalBack:
            EXPECT_EQ(after.count(step.path), 0u) << told;
            EXPECT_EQ(playerData(), before.at("PLAYER.DAT")) << told;
            break;
        // A copy leaves its source in place, so only the player file is looked at here; removing
        // the source is a step of its own.
        case Step::CopyOriginalIn: EXPECT_EQ(playerData(), before.at("PLAYER.DAT")) << told; break;
        case Step::UndoMail: EXPECT_EQ(mailOf(after), mailOf(before)) << told; break;
        // This step must carry a slot, as the optional is read unchecked. Slot 2 has to be on disk
        // as "2\r\n", line end included, unlike the bare "4" the run began with.
        case Step::SaveMarriage: EXPECT_EQ(after.at("MARRAGE.DAT"), std::to_string(*step.slot) + "\r\n") << told; break;
        case Step::DropHeldMail: EXPECT_FALSE(hasHeldFiles(after)) << told; break;
        // A step kind not listed above fails the test rather than passing unexamined; a new kind
        // needs its own case here.
        default: ADD_FAILURE() << told << ": not a step of these cases"; break;
        }
    }
}

using State = std::function<bool(const JournalContents&, const DiskState&)>;

class RecoveryPlanTable : public CaseByCase {
protected:
    void freshCase() { freshDirectory(kBefore); }

    // Starts over from kBefore and leaves the directory as the cut-off run left it. False means
    // the run ended before its nth call. The name hides packertest::cutOffAt inside the class,
    // hence the qualified call in the body.
    bool cutOffAt(std::uint64_t n) {
        freshCase();
        return exitCodeInChild([] { return packDataDirectory(); }, packertest::cutOffAt(Kind::Any, n)) ==
               packertest::kCutOff;
    }

    // For each state, the first call a run is cut off at that leaves it; 0 for none. One pass, as
    // each cut-off is a run of its own.
    std::vector<std::uint64_t> firstCutOffs(const std::vector<State>& states) {
        std::vector<std::uint64_t> found(states.size(), 0);
        // Stops once each state has its call, or at the first n beyond the run's last call; a
        // state not met by then keeps its 0.
        for (std::uint64_t n = 1; std::count(found.begin(), found.end(), 0) > 0 && cutOffAt(n); ++n) {
            const std::optional<FoundJournal> journal = journalHere();
            // Cut off before the journal's first line was complete, there is nothing to judge the
            // disk by.
            if (!journal || !journal->contents) continue;
            const DiskState disk = lookAtDisk(*journal->contents, "PLAYER.DAT");
            for (std::size_t i = 0; i < states.size(); ++i) {
                // The first match is kept. One cut-off may serve several states, and rows that
                // share a state get the same call number.
                if (found[i] == 0 && states[i](*journal->contents, disk)) found[i] = n;
            }
        }
        return found;
    }
};

TEST_F(RecoveryPlanTable, EachRowIsPlannedDoneAndPrintedAlike) {
    // The states are judged from the journal and the disk together, not from a call number, so
    // they still find their cut-off when a run's calls change.
    const State begunOnly = [](const JournalContents& c, const DiskState& d) {
        return !c.committed && d.playerIsOriginal && !d.original;
    };
    // Differs from begunOnly in that the original is also found under the temporary name the
    // journal gives.
    const State twoNames = [](const JournalContents& c, const DiskState& d) {
        return !c.committed && d.playerIsOriginal && d.original && d.original->path == c.tempName;
    };
    const State packedBeforeCommit = [](const JournalContents& c, const DiskState& d) {
        return !c.committed && !d.playerIsOriginal && d.original;
    };
    const State committed = [](const JournalContents& c, const DiskState& d) {
        return c.committed && d.playerIsPacked && d.original;
    };
    struct Row {
        const char* what;
        State state;
        // Runs after the cut-off and before the plan is made; empty when the disk stays as the run
        // left it.
        std::function<void()> then;  // what changes on disk meanwhile
        RecoveryDecision decision;
        std::vector<RecoveryStep> steps;
        int checkExitCode;
    };
    // The steps are compared whole and in order. An undo lists its deletions even where the file
    // may not exist, as with PLAYER.PAK and the second name in the first row, and the journal's
    // removal comes last in each list, so a recovery cut short still finds it.
    const Row rows[] = {
        {"no commit, the original alone", begunOnly, {}, RecoveryDecision::Undo,
         {{Step::DeletePackedFile, "PLAYER.PAK", {}}, {Step::UndoMail, "", {}},
          {Step::DropSecondName, "RCTP0.$$$", {}}, {Step::RemoveJournal, "DVPACK.JNL", {}}}, 0},
        {"no commit, the original under both names", twoNames, {}, RecoveryDecision::Undo,
         {{Step::DeletePackedFile, "PLAYER.PAK", {}}, {Step::PutOriginalBack, "RCTP0.$$$", {}},
          {Step::UndoMail, "", {}}, {Step::DropSecondName, "RCTP0.$$$", {}},
          {Step::RemoveJournal, "DVPACK.JNL", {}}}, 0},
        {"no commit, the packed file in place", packedBeforeCommit, {}, RecoveryDecision::Undo,
         {{Step::DeletePackedFile, "PLAYER.PAK", {}}, {Step::PutOriginalBack, "RCTP0.$$$", {}},
          {Step::UndoMail, "", {}}, {Step::DropSecondName, "RCTP0.$$$", {}},
          {Step::RemoveJournal, "DVPACK.JNL", {}}}, 0},
        {"committed, the packed file in place", committed, {}, RecoveryDecision::RollForward,
         {{Step::SaveMarriage, "", 2}, {Step::DropHeldMail, "", {}}, {Step::DeleteTempFile, "RCTP0.$$$", {}},
          {Step::RemoveJournal, "DVPACK.JNL", {}}}, 0},
        {"committed, the original back and the packed file gone", committed,
         [] { ASSERT_EQ(std::rename("RCTP0.$$$", "PLAYER.DAT"), 0); }, RecoveryDecision::Undo,
         {{Step::DeletePackedFile, "PLAYER.PAK", {}}, {Step::UndoMail, "", {}},
          {Step::DropSecondName, "RCTP0.$$$", {}}, {Step::RemoveJournal, "DVPACK.JNL", {}}}, 0},
        {"committed, the game has written the player file since", committed,
         [] { putFile("PLAYER.DAT", liveRecord(7)); }, RecoveryDecision::Forget,
         {{Step::SaveMarriage, "", 2}, {Step::DropHeldMail, "", {}}, {Step::RemoveJournal, "DVPACK.JNL", {}}}, 0},
        {"no commit, the original nowhere", twoNames,
         [] {
             // Both names go before the new file is written, so PLAYER.DAT is a newly made file
             // and not the original with other bytes in it. With the original under neither name,
             // the plan is to stop: no steps and exit code 30.
             ASSERT_EQ(std::remove("RCTP0.$$$"), 0);
             ASSERT_EQ(std::remove("PLAYER.DAT"), 0);
             putFile("PLAYER.DAT", liveRecord(7));
         },
         RecoveryDecision::Stop, {}, 30},
    };
    std::vector<State> states;
    for (const Row& row : rows) states.push_back(row.state);
    // The search reuses the directory for each cut-off, so the loop below has to replay a row's
    // own cut before looking at it.
    const std::vector<std::uint64_t> cutOffs = firstCutOffs(states);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        ASSERT_NE(cutOffs[i], 0u) << row.what << ": no call leaves that state";
        ASSERT_TRUE(cutOffAt(cutOffs[i])) << row.what;
        if (row.then) row.then();
        const RecoveryPlan plan = planHere();
        EXPECT_EQ(plan.decision, row.decision) << row.what;
        EXPECT_EQ(plan.steps, row.steps) << row.what;

        // The check comes before the recovery, while the state it has to foretell is still on
        // disk.
        const Checked checked = checkHere();
        EXPECT_EQ(checked.exitCode, row.checkExitCode) << row.what << "\n" << checked.out;
        std::vector<std::string> planned;
        for (const RecoveryStep& step : plan.steps) planned.push_back(stepText(step, plan.playerName));
        EXPECT_EQ(linesAfter(checked.out, "recovery: "), planned) << row.what << "\n" << checked.out;

        const Snapshot before = snapshot();
        // An empty result means that a run would go on from here, and is told as 0; otherwise the
        // child exits with the code the recovery stopped with.
        const int recovered = exitCodeInChild([] { return recoverInterruptedRun().value_or(0); });
        const Snapshot after = snapshot();
        if (row.decision == RecoveryDecision::Stop) {
            EXPECT_EQ(recovered, 30) << row.what;
            EXPECT_EQ(after, before) << row.what;
        } else {
            EXPECT_EQ(recovered, 0) << row.what;
            // Compared with kBefore, the directory before the run, and not with the cut-off state:
            // an undo has to bring back what the run had already changed.
            expectStepsDone(plan, kBefore, after, row.what);
        }
    }
}

TEST_F(RecoveryPlanTable, AJournalWithNoCompleteLineIsDeletedAndNothingIsPlanned) {
    freshCase();
    // The line has no end, as when the run was cut off while writing it.
    putFile("DVPACK.JNL", "begin v3 12");
    const Checked checked = checkHere();
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    EXPECT_TRUE(linesAfter(checked.out, "recovery: ").empty()) << checked.out;
    const std::vector<std::string> told = {
        "holds no complete first line: nothing had changed, and a run deletes it first"};
    EXPECT_EQ(linesAfter(checked.out, "DVPACK.JNL: "), told);
    EXPECT_EQ(exitCodeInChild([] { return recoverInterruptedRun().value_or(0); }), 0);
    // Equal to kBefore also means that DVPACK.JNL is gone, since the snapshot would list it.
    EXPECT_EQ(snapshot(), kBefore);
}

// A directory a game may leave: records live and deleted, letters of some
// slots, a marriage or none.
Snapshot randomDirectory(std::mt19937& random) {
    const int count = std::uniform_int_distribution<int>(1, 8)(random);
    std::string pattern;
    // About one slot in three is deleted. All may be, or none.
    for (int i = 0; i < count; ++i) pattern += random() % 3 == 0 ? 'D' : 'L';
    Snapshot files = {{"PLAYER.DAT", records(pattern)}};
    for (int slot = 0; slot < count; ++slot) {
        const std::string number = std::to_string(slot);
        // Drawn without regard to the pattern, so deleted slots get letters too and the run has
        // mail to drop.
        if (random() % 2 == 0) files["MAIL" + number + ".DAT"] = "letter " + number + "\r\n";
    }
    // The number is within the slots but may be that of a deleted one.
    if (random() % 3 != 0) files["MARRAGE.DAT"] = std::to_string(random() % count);
    return files;
}

// The calls of the file layer a run makes in the current directory, counted in a child.
std::uint64_t callsOfARun() {
    return packertest::callsInChild(Kind::Any, [] { (void)packDataDirectory(); });
}

// Twelve seeds unless the variable is set. A value that doesn't start with a number gives 0, and
// then no seed is run.
int seedCount() {
    const char* count = std::getenv("DVPACK_PLAN_SEEDS");
    return count ? std::atoi(count) : 12;
}

class CheckAgainstRecovery : public CaseByCase {
protected:
    // The directory moved whole into a fresh one, as a copy restored from a
    // backup: every name a file of its own.
    void moveToCopy() {
        // Read before the fresh directory takes this one's place.
        const Snapshot files = snapshot();
        freshDirectory({});
        for (const auto& [name, bytes] : files) {
            const std::filesystem::path path(name);
            // A snapshot marks a folder by these bytes in place of contents; written as a file, it
            // would block the files below it.
            if (bytes == "<dir>") {
                std::filesystem::create_directories(path);
                continue;
            }
            if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path());
            putFile(name, bytes);
        }
    }
};

// For each seed a run cut off at a random call, its directory perhaps copied,
// its player file perhaps written by the game or its temporary file lost:
// --check foretells the recovery's steps and the exit code, and the
// recovery and the run that follows do just that. DVPACK_PLAN_SEEDS sets how
// many seeds.
TEST_F(CheckAgainstRecovery, TheCheckForetellsWhatTheRecoveryAndTheRunDo) {
    for (int seed = 1; seed <= seedCount(); ++seed) {
        // The seed alone settles the directory, the cut and the changes after it, so a failure
        // named by its seed can be repeated. A draw added or moved changes what the later ones
        // give.
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        const Snapshot before = randomDirectory(random);
        freshDirectory(before);
        const std::uint64_t calls = callsOfARun();
        // Counting the calls took a whole run, which packed the directory, so it is laid out
        // again.
        freshDirectory(before);
        // Half the cuts fall in the last quarter, where the commit and what follows it are.
        const std::uint64_t from = random() % 2 == 0 ? 1 : calls - calls / 4;
        // Both ends are included. With 100 calls the late range is 75 to 100, as 100 - 100 / 4 is
        // 75.
        const std::uint64_t cut = std::uniform_int_distribution<std::uint64_t>(from, calls)(random);
        (void)exitCodeInChild([] { return packDataDirectory(); }, packertest::cutOffAt(Kind::Any, cut));
        if (random() % 3 == 0) moveToCopy();
        // The random directories have slots 0 to 7 at most, so record 9 is none of theirs.
        if (random() % 4 == 0) putFile("PLAYER.DAT", liveRecord(9));
        // The file may not exist at this cut, so a failed removal is no error.
        if (random() % 6 == 0) (void)std::remove("RCTP0.$$$");
        const std::string what = "seed " + std::to_string(seed) + ", cut off at call " + std::to_string(cut);

        const std::optional<FoundJournal> found = journalHere();
        const bool planned = found && found->contents;
        // Without a readable journal the plan is empty, and the check must then print no recovery
        // line at all.
        const RecoveryPlan plan = planned ? planRecovery(*found, "PLAYER.DAT") : RecoveryPlan{};
        const Checked checked = checkHere();
        std::vector<std::string> foretold;
        for (const RecoveryStep& step : plan.steps) foretold.push_back(stepText(step, plan.playerName));
        EXPECT_EQ(linesAfter(checked.out, "recovery: "), foretold) << what << "\n" << checked.out;

        const Snapshot cutOff = snapshot();
        const int recovered = exitCodeInChild([] { return recoverInterruptedRun().value_or(0); });
        if (planned && plan.decision == RecoveryDecision::Stop) {
            EXPECT_EQ(recovered, 30) << what;
            EXPECT_EQ(snapshot(), cutOff) << what;
        } else {
            EXPECT_EQ(recovered, 0) << what;
            if (planned) expectStepsDone(plan, before, snapshot(), what);
        }
        // A recovery that stopped gives the run's exit code itself; only otherwise is there a run
        // to make.
        const int ran = recovered != 0 ? recovered : exitCodeInChild([] { return packDataDirectory(); });
        // A finished run exits with 1, so a check's 0 and 1 both foretell 1, while a higher code
        // must be the very one the run ends with, such as 30 for a recovery that stops.
        EXPECT_EQ(checked.exitCode <= 1 ? 1 : checked.exitCode, ran) << what << "\n" << checked.out;
    }
}

}  // namespace
