#pragma once
// dvpack --check against the run that follows it: the check must leave the
// directory byte for byte as it was and name what the run then does.

#include <optional>
#include <string>
#include <vector>

#include "run_dvpack.h"

namespace e2e {

// Every entry below dir, a link's own: its name, type and permission bits,
// size, times of change, and its bytes or a link's target. Equal before and
// after means nothing was made, changed or removed, not even for a moment.
std::string treeState(const std::string& dir);

// What a check printed, by kind of line.
struct CheckSaid {
    std::vector<std::string> errors;  // "ERROR #0010: ...", without what follows the dots
    std::vector<std::string> mail;    // after "mail: "
    std::optional<std::string> marriage;
    std::optional<std::string> summary;  // the summary line a run would write, with its end
    std::optional<std::string> journal;  // what it says of an interrupted run's journal
    std::vector<std::string> warnings;
    bool uncertain = false;  // it said what it can't know before it is done
};
CheckSaid readCheck(const std::string& out);

// The error lines a run left on the screen, as a check writes them.
std::vector<std::string> screenErrors(const Outcome& run);

// Runs --check and then dvpack in dir with the same settings. The check
// changes nothing, shows no screen, gives the exit code the run's outcome
// calls for, and lists the run's error lines, warnings of leftover
// temporary files and summary line (its records
// only, where the check says it can't be sure of some mail). When the run
// completed and the check was sure, each mail line and the marriage line
// name what the run did to those files, and every mail file the run changed
// is named. Returns the check's outcome.
// wrapper: a program and its arguments that run both (setpriv).
Outcome expectCheckForetellsRun(const std::string& dir, const std::vector<std::string>& env, const std::string& what,
                                const std::vector<std::string>& wrapper = {});

}  // namespace e2e
