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

// The letter of a moving player as it lies under its old name: a step that
// renames it in one go where its bytes are already in the text copy's form.
// One that can't be read is held and copied, as one out of form is.
std::optional<FileStep> renameStepFor(const PlannedMail& mail) {
    dos::Result<dos::File> file = dos::openFile(mail.spelling, dos::OpenMode::ReadBinary);
    if (!file) return std::nullopt;
    const dos::Result<MailForm> form = lookAtMail(*file);
    (void)file->close();
    if (!form || !form->inForm) return std::nullopt;
    FileStep step;
    step.kind = StepKind::Renamed;
    step.name = mail.newName;
    step.path = mail.spelling;
    step.byRename = true;
    step.source = form->source;
    step.placed = form->source;
    step.device = file->id().device;
    step.inode = file->id().inode;
    return step;
}

// The held file's name, the last part of a placement's path.
std::string heldName(const FileStep& step) { return step.path.substr(step.path.rfind('/') + 1); }

}  // namespace

MailWaves::MailWaves(const WorkPlan& plan, RunFolders& folders, Journal& journal)
    : plan_(plan), folders_(folders), journal_(journal), group_(kDataDirectory, dos::syncMethodFor(kDataDirectory)) {}

std::vector<MailOutcome> MailWaves::vacate() {
    std::vector<MailOutcome> outcomes;
    std::vector<bool> renamed(plan_.mail.size(), false);
    std::vector<FileStep> direct = readInPlace(renamed);
    vacateAll(renamed, outcomes);
    if (outcomes.empty() || !outcomes.back().fatal) journalPlacements(renamed, std::move(direct), outcomes);
    return outcomes;
}

// In plan order; renamed marks each planned file that moves by one rename.
std::vector<FileStep> MailWaves::readInPlace(std::vector<bool>& renamed) const {
    std::vector<FileStep> steps;
    for (std::size_t i = 0; i < plan_.mail.size(); ++i) {
        if (plan_.mail[i].action != MailAction::Move) continue;
        std::optional<FileStep> step = renameStepFor(plan_.mail[i]);
        if (!step) continue;
        renamed[i] = true;
        steps.push_back(std::move(*step));
    }
    return steps;
}

void MailWaves::vacateAll(const std::vector<bool>& renamed, std::vector<MailOutcome>& outcomes) {
    std::vector<FileStep> steps;
    for (std::size_t i = 0; i < plan_.mail.size(); ++i) {
        if (!renamed[i]) steps.push_back(stepFor(plan_.mail[i]));
    }
    if (steps.empty()) return;
    if (const dos::Status moved = folders_.moveAllIn(steps, journal_, group_); !moved) {
        outcomes.emplace_back().fatal = moved.error();
        return;
    }
    std::int16_t lastSlot = -1;
    const std::vector<FileStep>& journaled = journal_.contents().fileSteps;
    std::size_t at = journaled.size() - steps.size();
    for (std::size_t i = 0; i < plan_.mail.size(); ++i) {
        const PlannedMail& mail = plan_.mail[i];
        if (renamed[i]) continue;
        const FileStep& step = journaled[at++];
        if (mail.action == MailAction::Move) continue;
        MailOutcome& outcome = outcomeOf(mail.oldSlot, lastSlot, outcomes);
        if (mail.action == MailAction::Hold) {
            outcome.held = true;
            continue;
        }
        outcome.setAside = true;
        outcome.notes.push_back(mail.spelling + " was set aside as " + step.path + ": " + mail.why);
    }
}

// Each held file read once, for its form and content, before any placement
// is journaled: a recovery knows the files by what the lines say. The
// letters renamed in one go were read where they lay.
void MailWaves::journalPlacements(const std::vector<bool>& renamed, std::vector<FileStep> direct,
                                  std::vector<MailOutcome>& outcomes) {
    std::vector<FileStep> steps;
    auto nextDirect = direct.begin();
    for (std::size_t i = 0; i < plan_.mail.size(); ++i) {
        const PlannedMail& mail = plan_.mail[i];
        if (mail.action != MailAction::Move) continue;
        if (renamed[i]) {
            steps.push_back(std::move(*nextDirect++));
            placedSlots_.push_back(mail.oldSlot);
            continue;
        }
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
        placedSlots_.push_back(mail.oldSlot);
    }
    if (steps.empty()) return;
    // A letter whose new number is taken goes into the run's folder: an undo
    // finds it there too.
    if (!direct.empty()) {
        if (const dos::Status made = folders_.makeRunFolder(journal_); !made) {
            outcomes.emplace_back().fatal = made.error();
            return;
        }
    }
    firstPlacement_ = journal_.contents().fileSteps.size();
    if (const dos::Status announced = journal_.fileSteps(std::move(steps)); !announced) {
        placedSlots_.clear();
        outcomes.emplace_back().fatal = announced.error();
    }
}

MailOutcome MailWaves::place(std::int16_t oldSlot) {
    MailOutcome outcome;
    while (nextPlacement_ < placedSlots_.size() && placedSlots_[nextPlacement_] < oldSlot) ++nextPlacement_;
    if (nextPlacement_ == placedSlots_.size() || placedSlots_[nextPlacement_] != oldSlot) return outcome;
    // A copy: the journal's steps grow when a letter is kept.
    const FileStep step = journal_.contents().fileSteps[firstPlacement_ + nextPlacement_];
    if (step.kind == StepKind::Renamed) return placeByOneRename(step);
    const std::string held = heldName(step);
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
    const dos::Status placed =
        step.byRename ? dos::moveOutOfFolder(folders_.heldFolder(), held, step.name) : placeByCopy(step, held, made);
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

// Straight from the old name to the new one, which the letters before it
// have left; never replacing a file that is there anyway: that one is the
// game's, and the letter, which can't stay under a number another player
// gets, is set aside.
MailOutcome MailWaves::placeByOneRename(const FileStep& step) {
    MailOutcome outcome;
    const dos::Status renamed = dos::renameFile(step.path, step.name);
    if (renamed) {
        outcome.moved = true;
        return outcome;
    }
    // The game may delete mail: there is nothing left to move.
    if (renamed.error().err == ENOENT) return outcome;
    const dos::Error why =
        renamed.error().err == EEXIST ? dos::Error{dos::Op::Open, EEXIST, step.name, {}} : renamed.error();
    setAside(step.path, dos::describe(why), outcome);
    return outcome;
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

void MailWaves::setAside(const std::string& name, const std::string& why, MailOutcome& outcome) {
    const dos::Result<std::string> path = folders_.setAsideUnplaced(name, journal_);
    if (!path) {
        outcome.fatal = path.error();
        return;
    }
    outcome.setAside = true;
    outcome.notes.push_back(name + " was set aside as " + *path + ": " + why);
}

dos::Status MailWaves::makeDurable(dos::File& players) {
    if (const dos::Status written = group_.add(players); !written) return written;
    return folders_.commitPlacements(group_);
}
