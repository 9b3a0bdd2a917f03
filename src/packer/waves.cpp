#include "packer/waves.h"

#include <cerrno>
#include <utility>

#include "packer/mail_form.h"
#include "packer/owners.h"

namespace {

constexpr const char* kDataDirectory = "";

FileStep stepFor(const PlannedMail& mail) {
    FileStep step;
    step.kind = mail.action == MailAction::SetAside ? StepKind::SetAside : StepKind::Held;
    step.name = mail.spelling;
    return step;
}

// The outcome of the slot's files before the records: held or set aside.
MailOutcome& outcomeOf(std::int16_t slot, std::int16_t& lastSlot, std::vector<MailOutcome>& outcomes) {
    if (outcomes.empty() || lastSlot != slot) outcomes.emplace_back();
    lastSlot = slot;
    return outcomes.back();
}

// The copy of a failed placement, taken away again; false when it stays.
bool takenAway(const std::string& name) {
    const dos::Status removed = dos::deleteFile(name);
    return removed || removed.error().err == ENOENT;
}

}  // namespace

MailWaves::MailWaves(const WorkPlan& plan, RunFolders& folders, Journal& journal)
    : plan_(plan), folders_(folders), journal_(journal), group_(kDataDirectory, dos::syncMethodFor(kDataDirectory)) {}

std::vector<MailOutcome> MailWaves::vacate() {
    std::vector<MailOutcome> outcomes;
    vacateAll(outcomes);
    if (outcomes.empty() || !outcomes.back().fatal) journalPlacements(outcomes);
    return outcomes;
}

void MailWaves::vacateAll(std::vector<MailOutcome>& outcomes) {
    std::vector<FileStep> steps;
    for (const PlannedMail& mail : plan_.mail) steps.push_back(stepFor(mail));
    if (steps.empty()) return;
    if (const dos::Status moved = folders_.moveAllIn(steps, journal_, group_); !moved) {
        outcomes.emplace_back().fatal = moved.error();
        return;
    }
    std::int16_t lastSlot = -1;
    const std::vector<FileStep>& journaled = journal_.contents().fileSteps;
    const std::size_t first = journaled.size() - steps.size();
    for (std::size_t i = 0; i < plan_.mail.size(); ++i) {
        const PlannedMail& mail = plan_.mail[i];
        if (mail.action == MailAction::Move) continue;
        MailOutcome& outcome = outcomeOf(mail.oldSlot, lastSlot, outcomes);
        if (mail.action == MailAction::Hold) {
            outcome.held = true;
            continue;
        }
        outcome.setAside = true;
        outcome.notes.push_back(mail.spelling + " was set aside as " + journaled[first + i].path + ": " + mail.why);
    }
}

// Each held file read once, for its form and content, before any placement
// is journaled: a recovery knows the files by what the lines say.
void MailWaves::journalPlacements(std::vector<MailOutcome>& outcomes) {
    std::vector<FileStep> steps;
    std::vector<std::pair<std::int16_t, std::string>> held;
    for (const PlannedMail& mail : plan_.mail) {
        if (mail.action != MailAction::Move) continue;
        dos::Result<dos::File> file = dos::openInFolder(folders_.heldFolder(), mail.spelling, dos::OpenMode::ReadBinary);
        if (!file && file.error().err == ENOENT) continue;
        const dos::Result<MailForm> form = file ? lookAtMail(*file) : dos::Result<MailForm>(file.error());
        if (file) (void)file->close();
        if (!form) {
            keep(mail.spelling, dos::describe(form.error()), outcomes.emplace_back());
            if (outcomes.back().fatal) return;
            continue;
        }
        FileStep step;
        step.kind = StepKind::Placed;
        step.name = mail.newName;
        step.path = folders_.heldFolder().path() + "/" + mail.spelling;
        step.byRename = form->inForm;
        step.source = form->source;
        step.placed = form->placed;
        steps.push_back(step);
        held.emplace_back(mail.oldSlot, mail.spelling);
    }
    if (steps.empty()) return;
    if (const dos::Status announced = journal_.fileSteps(steps); !announced) {
        outcomes.emplace_back().fatal = announced.error();
        return;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        placements_.emplace(held[i].first, std::make_pair(std::move(steps[i]), std::move(held[i].second)));
    }
}

MailOutcome MailWaves::place(std::int16_t oldSlot) {
    MailOutcome outcome;
    const auto found = placements_.find(oldSlot);
    if (found == placements_.end()) return outcome;
    const auto& [step, held] = found->second;
    // Every new number was free once the old files were held; a file there
    // now is nobody's mail that could be trusted to be this player's. A
    // rename that never replaces finds it by itself.
    const dos::Error taken{dos::Op::Open, EEXIST, step.name, {}};
    if (!step.byRename) {
        const dos::Result<dos::Entry> target = dos::query(step.name);
        if (!target) {
            outcome.fatal = target.error();
            return outcome;
        }
        if (target->exists()) {
            keep(held, dos::describe(taken), outcome);
            return outcome;
        }
    }
    bool made = false;
    const dos::Status placed = step.byRename ? placeByRename(step, held) : placeByCopy(step, held, made);
    if (placed) {
        outcome.moved = true;
        return outcome;
    }
    if (step.byRename && placed.error().err == EEXIST) {
        keep(held, dos::describe(taken), outcome);
        return outcome;
    }
    // A copy that can't be taken away would show under the new number: only an undo can tidy up.
    if (made && !takenAway(step.name)) {
        outcome.fatal = placed.error();
        return outcome;
    }
    keep(held, dos::describe(placed.error()), outcome);
    return outcome;
}

// Never replaces: a file that appeared under the new number meanwhile stays.
dos::Status MailWaves::placeByRename(const FileStep& step, const std::string& held) {
    return dos::moveOutOfFolder(folders_.heldFolder(), held, step.name);
}

// The new file keeps the old one's owner and mode. made says whether a new
// file was made, whole or not.
dos::Status MailWaves::placeByCopy(const FileStep& step, const std::string& held, bool& made) {
    dos::Result<dos::File> from = dos::openInFolder(folders_.heldFolder(), held, dos::OpenMode::ReadText);
    if (!from) return from.error();
    dos::Result<dos::File> to = dos::openFile(step.name, dos::OpenMode::WriteText);
    if (!to) return to.error();
    made = true;
    dos::Status copied = keepOwnership(*to, *from);
    if (copied) copied = copyTextStream(*from, *to);
    (void)from->close();
    if (copied) copied = group_.add(*to);
    const dos::Status closed = to->close();
    if (!copied) return copied;
    return closed;
}

void MailWaves::keep(const std::string& held, const std::string& why, MailOutcome& outcome) {
    const dos::Result<std::string> path = folders_.keepHeld(held, journal_);
    if (!path) {
        outcome.fatal = path.error();
        return;
    }
    outcome.setAside = true;
    outcome.notes.push_back(held + " was set aside as " + *path + ": " + why);
}

dos::Status MailWaves::makeDurable(dos::File& players) {
    if (const dos::Status written = group_.add(players); !written) return written;
    return folders_.commitPlacements(group_);
}
