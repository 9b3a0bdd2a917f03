#pragma once
// What a check foresees a run doing in the data directory, and the text it
// prints: the records kept and dropped, each mail file's way, the marriage,
// and every error line the run would show, with the exit code it would give.

#include <optional>
#include <string>
#include <vector>

#include "packer/base/failures.h"
#include "packer/mail/plan.h"
#include "packer/report/summary.h"

struct ForeseenError {
    Failure failure;
    std::vector<std::string> why;  // for the operator, as a run tells it on standard error
};

struct Forecast {
    // An interrupted run's journal: its name, and what a run does with it first.
    std::optional<std::string> journal;
    std::string recovery;
    std::vector<std::string> recoverySteps;  // the steps it takes, in their order
    std::vector<std::string> leftovers;     // temporary files a run warns of and leaves
    std::string playerName = "PLAYER.DAT";  // as spelt in the directory, which new names follow
    std::optional<WorkPlan> plan;           // once the records could be read
    std::optional<std::string> tempName;
    RunSummary::Marriage marriage = RunSummary::Marriage::None;
    std::vector<ForeseenError> errors;  // in the order a run shows them; one that stops it comes last
    // The run finishes the interrupted one and ends there, packing nothing.
    bool endsAfterRecovery = false;
    std::vector<std::string> uncertain;  // what can't be known before it is done
};

// 0 with no error line, 1 with only those a run goes on after, else the
// exit code of the one that stops it.
int forecastExitCode(const Forecast& forecast);

// The whole text, one thing a line, each shown so that no name in it can
// make a line of its own (see shown_text.h).
std::string forecastText(const Forecast& forecast);

// "0-1, 3 -> 2, 5-7 -> 3-5": each run of old slots that keeps together,
// with its new slots where they differ. Dropped slots are left out.
std::string keptSlots(const std::vector<std::int16_t>& newSlots);
// "1, 4-6": the old slots dropped.
std::string droppedSlots(const std::vector<std::int16_t>& newSlots);
