#include "packer/check/check.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "packer/base/diagnostics.h"
#include "packer/base/files_in_use.h"
#include "packer/base/names.h"
#include "packer/check/forecast.h"
#include "packer/game/examined_player.h"
#include "packer/game/leftovers.h"
#include "packer/game/mail.h"
#include "packer/game/marriage.h"
#include "packer/game/player_record.h"
#include "packer/game/temp_name.h"
#include "packer/journal/journal.h"
#include "packer/recovery/recovery_plan.h"
#include "packer/recovery/temp_access.h"
#include "packer/recovery/whereabouts.h"
#include "platform/dos/dos.h"

namespace {

// What a run finds once it has dealt with an interrupted run.
struct AfterRecovery {
    bool goesOn = true;
    std::optional<std::string> playerSource;  // an undo puts this file back as the player file
    bool copiedIn = false;                    // ... by copying its content into the player file, which it leaves
    std::optional<std::int32_t> savedSlot;    // a finished run's marriage, written first
    std::optional<std::string> tempFileGone;  // the temporary file it removes or puts back
};

void foreseeFailure(Forecast& forecast, Failure failure, std::vector<std::string> why) {
    forecast.errors.push_back({failure, std::move(why)});
}

// The name the recovery gives the player file: as found, else in the journal's case style.
std::string recoveredPlayerName(const FoundJournal& found) {
    const dos::Result<dos::Entry> entry = dos::query(kPlayerFile);
    if (entry && entry->found == dos::Found::Exists) return entry->spelling;
    return dos::inCaseStyleOf(kPlayerFile, found.name);
}

bool playerReadOnly(const std::string& playerName) {
    const dos::Result<dos::Entry> entry = dos::query(playerName);
    return entry && entry->found == dos::Found::Exists && entry->readOnly;
}

bool marriageReadOnly() {
    const dos::Result<dos::Entry> entry = dos::query(kMarriageFile);
    return entry && entry->found == dos::Found::Exists && entry->readOnly;
}

// The mail files an undo changes before the run looks at them.
std::vector<std::string> namesAnUndoChanges(const JournalContents& contents) {
    std::set<std::string> names;
    for (const JournaledMove& move : contents.moves) {
        if (move.state == MoveState::Failed || move.state == MoveState::Undone) continue;
        names.insert(mailName(move.oldSlot));
        names.insert(mailName(move.newSlot));
    }
    for (const FileStep& step : contents.fileSteps) {
        if (step.kind != StepKind::Folder) names.insert(step.name);
        if (step.kind == StepKind::Renamed) names.insert(step.path);
    }
    return {names.begin(), names.end()};
}

void foreseeUndo(const JournalContents& contents, const RecoveryPlan& plan, Forecast& forecast,
                 AfterRecovery& after) {
    forecast.recovery =
        "an interrupted run, which a run undoes first (" + whereThingsAre(contents, plan.playerName) + ")";
    forecast.playerName = plan.playerName;
    after.playerSource = plan.disk.playerIsOriginal ? plan.playerName : plan.disk.original->path;
    after.copiedIn = !plan.disk.playerIsOriginal && !plan.disk.original->ours;
    const std::vector<std::string> changed = namesAnUndoChanges(contents);
    if (changed.empty()) return;
    std::string names;
    for (const std::string& name : changed) names += (names.empty() ? "" : ", ") + name;
    forecast.uncertain.push_back("the undo puts back " + names +
                                 " first; the mail above is planned on them as they are now, and may differ");
}

// The journal of an interrupted run, as the recovery would deal with it.
AfterRecovery foreseeRecovery(Forecast& forecast) {
    AfterRecovery after;
    const dos::Result<std::optional<FoundJournal>> read = readJournal();
    if (!read) {
        forecast.journal = kJournalName;
        forecast.recovery = "an interrupted run's journal that can't be read";
        foreseeFailure(forecast, Failure::CannotRecover, {dos::describe(read.error())});
        after.goesOn = false;
        return after;
    }
    if (!*read) return after;
    const FoundJournal& found = **read;
    forecast.journal = found.name;
    if (found.refused) {
        forecast.recovery = "an interrupted run's journal that is not believed";
        foreseeFailure(forecast, Failure::CannotRecover, {found.name + ": " + *found.refused});
        after.goesOn = false;
        return after;
    }
    if (!found.contents) {
        forecast.recovery = "holds no complete first line: nothing had changed, and a run deletes it first";
        return after;
    }
    const JournalContents& contents = *found.contents;
    const RecoveryPlan plan = planRecovery(found, recoveredPlayerName(found));
    if (plan.disk.tempAccess == TempAccess::Linked) {
        forecast.recovery = "an interrupted run's journal that is not believed";
        foreseeFailure(forecast, Failure::CannotRecover, {found.name + ": " + kLinkedTempPath});
        after.goesOn = false;
        return after;
    }
    for (const RecoveryStep& step : plan.steps) forecast.recoverySteps.push_back(stepText(step, plan.playerName));
    after.tempFileGone = tempFileTaken(plan);
    after.savedSlot = plan.savedSlot;
    switch (plan.decision) {
    case RecoveryDecision::Stop:
        forecast.recovery = "an interrupted run that can be neither finished nor undone";
        foreseeFailure(forecast, Failure::CannotRecover,
             {found.name + ": the original player data is neither " + plan.playerName + " nor " + contents.tempName +
              " (" + whatTheFilesHold(contents, plan.playerName) + ")"});
        after.goesOn = false;
        return after;
    case RecoveryDecision::Undo: foreseeUndo(contents, plan, forecast, after); return after;
    case RecoveryDecision::RollForward:
        forecast.recovery = "an interrupted run that had put the packed file on disk, which a run finishes first (" +
                            whereThingsAre(contents, plan.playerName) + ")";
        break;
    case RecoveryDecision::Forget:
        forecast.recovery = "an interrupted run had finished, and the player file has changed since: a run removes "
                            "its journal and held files first";
        break;
    }
    if (after.savedSlot && marriageReadOnly()) {
        foreseeFailure(forecast, Failure::CannotSaveMarriage,
             {"MARRAGE.DAT is read-only: it keeps its old number; " + found.name +
              " is kept, and the next run saves it"});
        forecast.endsAfterRecovery = true;
        after.goesOn = false;
    }
    return after;
}

// The player data a run packs, where it is and how many records it holds;
// nullopt when a run stops at it.
struct Players {
    std::string source;
    std::int64_t records = 0;
    bool readOnly = false;
};

std::optional<Players> foreseePlayers(const AfterRecovery& after, Forecast& forecast) {
    if (after.playerSource) {
        // Put back by the undo: the original passed the size test once already.
        const dos::Result<dos::Entry> entry = dos::query(*after.playerSource);
        if (!entry) {
            foreseeFailure(forecast, Failure::CannotRecover, {dos::describe(entry.error())});
            return std::nullopt;
        }
        // A file copied in is only read: the player file it is copied into is the one the run renames.
        const bool readOnly = after.copiedIn ? playerReadOnly(forecast.playerName) : entry->readOnly;
        return Players{*after.playerSource, static_cast<std::int64_t>(entry->size / kRecordBytes), readOnly};
    }
    const ExaminedPlayerFile examined = examinePlayerFile();
    if (examined.failure) {
        std::vector<std::string> why;
        if (examined.why) why.push_back(*examined.why);
        foreseeFailure(forecast, *examined.failure, why);
        return std::nullopt;
    }
    forecast.playerName = examined.spelling;
    return Players{examined.spelling, examined.recordCount, examined.readOnly};
}

// DOS never renames a read-only file, nor across file systems; the run's
// second name for the original is refused alike.
std::optional<std::string> renameProblem(const Players& players, const std::string& playerName,
                                         const std::string& tempName) {
    const dos::Result<dos::DirectoryId> here = dos::identifyDirectory("");
    if (!here) return dos::describe(here.error());
    if (players.readOnly) return dos::describe({dos::Op::Link, EACCES, playerName, tempName});
    const dos::Result<dos::DirectoryId> there = dos::identifyDirectory(directoryOf(tempName));
    if (there && there->device != here->device) return dos::describe({dos::Op::Link, EXDEV, playerName, tempName});
    return std::nullopt;
}

// What becomes of the marriage file once the records are packed.
RunSummary::Marriage marriageOutcome(const MarriageFile& marriage) {
    if (marriage.whyUnreadable) return RunSummary::Marriage::Unreadable;
    if (marriage.marriageFound == 0) return RunSummary::Marriage::None;
    if (!marriage.marriedSlot) return RunSummary::Marriage::NoNumber;
    return marriageReadOnly() ? RunSummary::Marriage::NotSaved : RunSummary::Marriage::Saved;
}

// What the run reports of it.
void foreseeMarriage(const MarriageFile& marriage, Forecast& forecast) {
    if (forecast.marriage == RunSummary::Marriage::Unreadable) {
        foreseeFailure(forecast, Failure::CannotSaveMarriage, {dos::describe(*marriage.whyUnreadable)});
    }
    if (forecast.marriage == RunSummary::Marriage::NotSaved) {
        foreseeFailure(forecast, Failure::CannotSaveMarriage,
             {"MARRAGE.DAT is read-only: it keeps its old number; DVPACK.JNL is kept, and the next run saves it"});
    }
}

std::vector<std::string> setAsideMail(const WorkPlan& plan) {
    std::vector<std::string> notes;
    for (const PlannedMail& mail : plan.mail) {
        if (mail.action == MailAction::SetAside) notes.push_back(plan.spelling(mail) + ": " + plan.why(mail));
    }
    return notes;
}

// The temporary name a run takes once the recovery has freed gone, which
// makeTempName, asked now, passes over as taken.
std::string tempNameAfter(const std::string& chosen, const std::optional<std::string>& gone) {
    if (!gone) return chosen;
    const std::vector<std::string> directories = tempDirectories(kTempDirectory);
    // Where makeTempName would come to the path: its directory's turn, then its number.
    const auto turn = [&](const std::string& path) {
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        for (std::size_t i = 0; i < directories.size(); ++i) {
            if (pathIn(directories[i], name) == path) return std::pair{i, tempNumber(name, kTempPrefix)};
        }
        return std::pair{directories.size(), -1L};
    };
    return turn(*gone) < turn(chosen) ? *gone : chosen;
}

// In the order the run meets them: the mail that can't leave, the temporary
// name, the marriage file, the move aside; then what it reports as it goes on.
void foreseePacking(const Players& players, const AfterRecovery& after, Forecast& forecast) {
    MarriageFile marriage = lookAtMarriageFile();
    if (after.savedSlot) {
        marriage = MarriageFile{};
        marriage.marriageFound = 1;
        marriage.marriedSlot = *after.savedSlot;
    }
    forecast.marriage = marriageOutcome(marriage);
    const dos::Result<WorkPlan> plan =
        planWork(players.source, players.records, marriage.marriedSlot, forecast.playerName);
    if (!plan) return foreseeFailure(forecast, Failure::WriteError, {dos::describe(plan.error())});
    forecast.plan = *plan;
    if (plan->refusal) return foreseeFailure(forecast, Failure::UnmovableMail, {*plan->refusal});
    // A TMP the run can't use stops it whatever a recovery frees.
    const FoundTempPlace temp = findTempPlace(kTempDirectory, kTempPrefix);
    if (!temp.place && (temp.failure == Failure::CannotRename || !after.tempFileGone)) {
        return foreseeFailure(forecast, temp.failure, takeDiagnostics());
    }
    forecast.tempName = temp.place ? tempNameAfter(temp.place->path(), after.tempFileGone) : *after.tempFileGone;
    if (marriage.mayHoldNumber) {
        return foreseeFailure(forecast, Failure::WriteError,
                    {dos::describe(*marriage.whyUnreadable),
                     "MARRAGE.DAT can't be read, so its player's new slot can't be known"});
    }
    if (const std::optional<std::string> problem = renameProblem(players, forecast.playerName, *forecast.tempName)) {
        return foreseeFailure(forecast, Failure::CannotRename, {*problem});
    }
    if (const std::vector<std::string> notes = setAsideMail(*plan); !notes.empty()) {
        foreseeFailure(forecast, Failure::MailError, notes);
    }
    // As the run: a read-only file whose number stays needs no write.
    if (forecast.marriage == RunSummary::Marriage::NotSaved && plan->newMarriedSlot == marriage.marriedSlot) {
        forecast.marriage = RunSummary::Marriage::Saved;
    }
    foreseeMarriage(marriage, forecast);
}

Forecast foresee() {
    Forecast forecast;
    for (const std::string& warning : othersWorkingHere()) diagnose(warning);
    // Before the recovery, as a run: nothing is done while a game has the files open.
    if (const std::optional<InUseRefusal> refusal = gameFilesInUse()) {
        foreseeFailure(forecast, refusal->failure, {refusal->why});
        return forecast;
    }
    const AfterRecovery after = foreseeRecovery(forecast);
    for (const std::string& path : findLeftovers(kTempDirectory, kTempPrefix)) {
        if (path != after.tempFileGone) forecast.leftovers.push_back(path);
    }
    if (!after.goesOn) return forecast;
    const std::optional<Players> players = foreseePlayers(after, forecast);
    if (players) foreseePacking(*players, after, forecast);
    return forecast;
}

void print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int checkDataDirectory() {
    const dos::Result<dos::DirectoryLock> lock = dos::lockDirectory(kDataFolder, false);
    if (!lock && lock.error().err == EWOULDBLOCK) {
        print("dvpack --check: another dvpack run holds this directory, and a run would wait for it; nothing was "
              "checked\n");
        return failureRow(Failure::CannotOpenPlayerFile).exitCode;
    }
    Forecast forecast;
    if (lock) {
        forecast = foresee();
    } else {
        forecast.leftovers = findLeftovers(kTempDirectory, kTempPrefix);
        foreseeFailure(forecast, Failure::CannotOpenPlayerFile, {dos::describe(lock.error())});
    }
    print(forecastText(forecast));
    return forecastExitCode(forecast);
}
