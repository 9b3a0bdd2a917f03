/*
 * Turns a filled Forecast into the text a check prints and the exit code that goes with it.
 * forecastText sets the order: journal and recovery steps, leftovers, the plan, the errors, what
 * stays uncertain, a summary if the run would pack, and the exit code last. Whether a run stops is
 * judged from the last error, so one that stops it must end the list. The helpers that describe
 * the plan dereference it, so they need forecast.plan to be set.
 */
#include "packer/check/forecast.h"

#include <cstddef>
#include <cstdint>
#include <set>

#include "packer/base/shown_text.h"
#include "packer/game/leftovers.h"
#include "packer/report/failure_text.h"
#include "platform/dos/dos.h"

namespace {

// An exit code of 0 in the failure's row marks an error the run goes on after.
bool stops(const ForeseenError& error) { return failureRow(error.failure).exitCode != 0; }

// Looks at the last error alone: a stopping error placed before another would be missed here and
// in forecastExitCode.
bool stopped(const Forecast& forecast) { return !forecast.errors.empty() && stops(forecast.errors.back()); }

// A plan alone isn't enough: it is also kept when a later error stops the run, and then no summary
// may be promised.
bool packs(const Forecast& forecast) { return forecast.plan && !stopped(forecast) && !forecast.endsAfterRecovery; }

std::string range(std::size_t first, std::size_t last) {
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

std::string joined(const std::vector<std::string>& parts) {
    if (parts.empty()) return "none";
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

std::string slotOf(const std::optional<std::int32_t>& slot) { return slot ? std::to_string(*slot) : "?"; }

std::string mailLine(const WorkPlan& plan, const PlannedMail& mail) {
    switch (mail.action) {
    case MailAction::Move:
        return "mail: " + plan.spelling(mail) + " -> " + plan.newName(mail) +
               (mail.byRename ? " (renamed)" : " (copied as text, the old file deleted)");
    case MailAction::Hold:
        return "mail: " + plan.spelling(mail) + " deleted, as slot " + std::to_string(mail.oldSlot) + " is dropped";
    case MailAction::SetAside: return "mail: " + plan.spelling(mail) + " set aside in DVPACK.OLD: " + plan.why(mail);
    }
    return "";
}

// An unknown slot shows as "?", so a plan without a married slot still gives a readable line.
std::string marriageLine(const Forecast& forecast) {
    const WorkPlan& plan = *forecast.plan;
    const std::string change = slotOf(plan.marriedSlot) + " -> " + slotOf(plan.newMarriedSlot);
    switch (forecast.marriage) {
    case RunSummary::Marriage::None: return "MARRAGE.DAT: none, no marriage to follow";
    case RunSummary::Marriage::Saved: return "MARRAGE.DAT: " + change;
    case RunSummary::Marriage::NotSaved:
        return "MARRAGE.DAT: " + change + ", which can't be saved: it keeps " + slotOf(plan.marriedSlot);
    case RunSummary::Marriage::NoNumber: return "MARRAGE.DAT: holds no number, left as it is";
    case RunSummary::Marriage::Unreadable: return "MARRAGE.DAT: can't be read, left as it is";
    }
    return "";
}

std::string planText(const Forecast& forecast) {
    const WorkPlan& plan = *forecast.plan;
    std::string text = shownLine(forecast.playerName + ": " + std::to_string(plan.records) +
                                 (plan.records == 1 ? " record, " : " records, ") + std::to_string(plan.kept) +
                                 " kept, " + std::to_string(plan.records - plan.kept) + " dropped");
    text += shownLine("kept: " + keptSlots(plan.newSlots));
    text += shownLine("dropped: " + droppedSlots(plan.newSlots));
    // Unset when the run stops before a temporary name is settled, for instance at mail that can't
    // be moved.
    if (forecast.tempName) text += shownLine("temporary file: " + *forecast.tempName);
    for (const PlannedMail& mail : plan.mail) text += shownLine(mailLine(plan, mail));
    if (plan.mail.empty()) text += shownLine("mail: no mail file moves or goes");
    return text + shownLine(marriageLine(forecast));
}

// The reasons are indented under their error, each escaped on its own so that a newline within one
// can't start a line.
std::string errorText(const ForeseenError& error) {
    const FailureRow& row = failureRow(error.failure);
    std::string text = errorLineText(row);
    text += row.exitCode == 0 ? " (the run goes on)"
                              : " (the run stops here with exit code " + std::to_string(row.exitCode) +
                                    " and changes nothing)";
    text = shownLine(text);
    for (const std::string& why : error.why) text += shownLine("  " + why);
    return text;
}

RunSummary summaryOf(const Forecast& forecast) {
    const WorkPlan& plan = *forecast.plan;
    RunSummary summary;
    // A directory that can't be read leaves the field at its default; the forecast doesn't fail
    // over it.
    if (const dos::Result<std::string> here = dos::currentDirectoryPath()) summary.directory = *here;
    summary.records = plan.records;
    summary.kept = plan.kept;
    // Case twins set aside together count once, as one slot's mail.
    std::set<std::int16_t> setAside;
    // Moves and deletions count files, while set-aside mail counts distinct old slots: two files
    // set aside for slot 4 add 1.
    for (const PlannedMail& mail : plan.mail) {
        if (mail.action == MailAction::Move) ++summary.mailMoved;
        if (mail.action == MailAction::Hold) ++summary.mailDeleted;
        if (mail.action == MailAction::SetAside) setAside.insert(mail.oldSlot);
    }
    summary.mailSetAside = static_cast<std::uint32_t>(setAside.size());
    summary.marriage = forecast.marriage;
    summary.marriedSlot = plan.marriedSlot;
    const bool written =
        forecast.marriage == RunSummary::Marriage::Saved || forecast.marriage == RunSummary::Marriage::NotSaved;
    // NotSaved gets the new slot too, as the plan still has one that the marriage file fails to
    // take.
    if (written) summary.newMarriedSlot = plan.newMarriedSlot;
    return summary;
}

// The order of the tests matters: a forecast that ends after recovery can also carry an error the
// run goes on after, and must not be told as a run that completes. That branch needs
// forecast.journal to be set.
std::string endText(const Forecast& forecast) {
    const std::string code = "exit code " + std::to_string(forecastExitCode(forecast)) + ": ";
    if (stopped(forecast)) return shownLine(code + "a run would stop at the last error above");
    if (forecast.endsAfterRecovery) {
        return shownLine(code + "a run would deal with " + *forecast.journal + " and end there");
    }
    if (forecast.errors.empty()) return shownLine(code + "a run would complete with no error line");
    return shownLine(code + "a run would complete, with the error lines above");
}

}  // namespace

int forecastExitCode(const Forecast& forecast) {
    if (forecast.errors.empty()) return 0;
    const int last = failureRow(forecast.errors.back().failure).exitCode;
    // Errors are present but the last one doesn't stop the run, so its 0 becomes 1 to tell this
    // from a run with no error line.
    return last != 0 ? last : 1;
}

std::string forecastText(const Forecast& forecast) {
    std::string text = "dvpack --check: what a run in this directory would do; nothing was changed\n";
    if (forecast.journal) text += shownLine(*forecast.journal + ": " + forecast.recovery);
    for (const std::string& step : forecast.recoverySteps) text += shownLine("recovery: " + step);
    for (const std::string& path : forecast.leftovers) text += shownLine(leftoverWarning(path));
    if (forecast.plan) {
        // The plan is printed even for a run that stops, so this line has to come first to mark it
        // as conditional.
        if (stopped(forecast)) text += "what a run would do, were it not for the error below:\n";
        text += planText(forecast);
    }
    for (const ForeseenError& error : forecast.errors) text += errorText(error);
    for (const std::string& unknown : forecast.uncertain) text += shownLine("not known before it is done: " + unknown);
    if (packs(forecast)) {
        const std::string line = summaryLine(summaryOf(forecast));
        // shownLine adds its own line end and would show a newline inside the text as \x0a, so the
        // last character of the summary line is cut first.
        text += shownLine("summary: " + line.substr(0, line.size() - 1));
    }
    return text + endText(forecast);
}

// The index is the old slot, the value the new one, and a negative value means dropped. For {0, 1,
// -1, 2, -1, 3, 4, 5} the runs are 0-1, 3 and 5-7, which gives "0-1, 3 -> 2, 5-7 -> 3-5".
std::string keptSlots(const std::vector<std::int16_t>& newSlots) {
    std::vector<std::string> parts;
    for (std::size_t first = 0; first < newSlots.size();) {
        if (newSlots[first] < 0) {
            ++first;
            continue;
        }
        // A run grows while the new slots rise by one, so a dropped slot or a jump ends it. A
        // dropped slot can't join, since the value before it is at least 0.
        std::size_t last = first;
        while (last + 1 < newSlots.size() && newSlots[last + 1] == newSlots[last] + 1) ++last;
        const auto to = static_cast<std::size_t>(newSlots[first]);
        std::string part = range(first, last);
        // Old and new slots keep the same distance through a run, so comparing the first pair
        // settles it for the whole run. For 5-7 with to = 3 the new range ends at 3 + (7 - 5) = 5.
        if (to != first) part += " -> " + range(to, to + (last - first));
        parts.push_back(part);
        first = last + 1;
    }
    return joined(parts);
}

// Takes the same vector as keptSlots and groups neighbouring negatives, whatever their values: {0,
// -1, 1, 2, -1, -1, -1} gives "1, 4-6", and no dropped slot gives "none".
std::string droppedSlots(const std::vector<std::int16_t>& newSlots) {
    std::vector<std::string> parts;
    for (std::size_t first = 0; first < newSlots.size();) {
        if (newSlots[first] >= 0) {
            ++first;
            continue;
        }
        std::size_t last = first;
        while (last + 1 < newSlots.size() && newSlots[last + 1] < 0) ++last;
        parts.push_back(range(first, last));
        first = last + 1;
    }
    return joined(parts);
}
