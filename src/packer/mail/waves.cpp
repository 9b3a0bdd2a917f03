#include "packer/mail/waves.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "packer/base/names.h"
#include "packer/base/owners.h"
#include "packer/game/mail_form.h"

namespace {

// Steps a wave journals besides its files': the folders ("DVPACK.OLD", the
// run's own, "HELD") and a few letters set aside on the way.
constexpr std::size_t kStepsBesides = 16;

// The text copy into a file written untranslated: a CR before every LF, as
// a text stream writes it.
dos::Status copyAsText(dos::File& source, dos::File& destination) {
    while (true) {
        const dos::Result<std::optional<std::uint8_t>> next = source.readByte();
        if (!next) return next.error();
        if (!*next) return {};
        if (**next == '\n') {
            if (const dos::Status written = destination.writeByte('\r'); !written) return written;
        }
        if (const dos::Status written = destination.writeByte(**next); !written) return written;
    }
}

// The failure told where a placement finds its new number taken.
dos::Error takenName(const FileStep& step) { return dos::Error{dos::Op::Open, EEXIST, step.name, {}}; }

// The last part of a journaled path.
std::string leafOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The letter at name, its form and which file it is; false where it can't be read there.
bool readLetter(const std::string& name, MailForm& form, dos::FileId& id) {
    dos::Result<dos::File> file = dos::openFile(name, dos::OpenMode::ReadBinary);
    if (!file) return false;
    const dos::Result<MailForm> read = lookAtMail(*file);
    id = file->id();
    (void)file->close();
    if (!read) return false;
    form = *read;
    return true;
}

// A slot's held or set-aside files count once, case twins and all.
void countOut(const PlannedMail& mail, std::int16_t& lastSetAside, WaveOutcome& wave) {
    if (mail.action == MailAction::Hold) ++wave.held;
    if (mail.action != MailAction::SetAside || mail.oldSlot == lastSetAside) return;
    ++wave.setAside;
    lastSetAside = mail.oldSlot;
}

void addToWave(MailOutcome&& outcome, WaveOutcome& wave) {
    if (outcome.setAside) ++wave.setAside;
    for (std::string& note : outcome.notes) wave.notes.push_back(std::move(note));
    if (outcome.fatal) wave.fatal = outcome.fatal;
}

// Mail set aside where path says, and the operator told; fatal where it
// could not be.
void noteSetAside(const dos::Result<std::string>& path, const std::string& name, const std::string& why, MailOutcome& outcome) {
    if (!path) {
        outcome.fatal = path.error();
        return;
    }
    outcome.setAside = true;
    outcome.notes.push_back(name + " was set aside as " + *path + ": " + why);
}


LeftLetter leftAs(const FileStep& step, dos::FileId id, std::uint64_t size) {
    return LeftLetter{step.name, static_cast<std::int16_t>(mailSlotOf(step.name)), id, size, {}, {}};
}

// A letter renamed from its old name is the file the plan saw there, as it
// was then; where the plan saw none, the one the journal names.
LeftLetter renamedAs(const FileStep& step, const std::vector<SeenLetter>& seen) {
    LeftLetter left = leftAs(step, dos::FileId{step.device, step.inode}, step.placed.size);
    const auto was = std::find_if(seen.begin(), seen.end(), [&](const SeenLetter& letter) { return letter.name == step.path; });
    if (was == seen.end()) return left;
    left.id = was->id;
    left.size = was->version.size;
    left.modified = was->modified;
    return left;
}

}  // namespace

MailWaves::MailWaves(const WorkPlan& plan, RunFolders& folders, Journal& journal)
    : plan_(plan), folders_(folders), journal_(journal), group_(kDataDirectory, dos::syncMethodFor(kDataDirectory)) {}

WaveOutcome MailWaves::vacate() {
    WaveOutcome wave;
    FirstLook look = readInPlace();
    // A step for every planned file, one more for each to be copied, the
    // folders, and a few set aside on the way: the journal's list grows once.
    const auto copies =
        static_cast<std::size_t>(std::count_if(look.readings.begin(), look.readings.end(), [](const Reading& reading) {
            return reading.kind != StepKind::Renamed;
        }));
    journal_.reserveSteps(plan_.mail.size() + copies + kStepsBesides);
    vacateAll(look.leaving, wave);
    if (!wave.fatal) readHeld(look.readings, wave);
    if (!wave.fatal) makeCopies(look.readings, wave);
    if (!wave.fatal) journalPlacements(look.readings, wave);
    return wave;
}

MailWaves::FirstLook MailWaves::readInPlace() const {
    FirstLook look;
    look.readings.reserve(
        static_cast<std::size_t>(std::count_if(plan_.mail.begin(), plan_.mail.end(), [](const PlannedMail& mail) {
            return mail.action == MailAction::Move;
        })));
    for (std::size_t i = 0; i < plan_.mail.size(); ++i) {
        const PlannedMail& mail = plan_.mail[i];
        if (mail.action == MailAction::Move) {
            Reading& reading = look.readings.emplace_back();
            reading.mail = &mail;
            readWhereItLies(reading);
            if (reading.kind == StepKind::Renamed) continue;
        }
        look.leaving.push_back(static_cast<std::uint32_t>(i));
    }
    return look;
}

// A letter already in the text copy's form moves in one rename; any other is
// copied from its held file. One that can't be read where it lies is held,
// and read there.
void MailWaves::readWhereItLies(Reading& reading) const {
    MailForm form;
    dos::FileId id;
    if (!readLetter(plan_.spelling(*reading.mail), form, id)) {
        reading.kind = StepKind::Held;
        return;
    }
    if (!form.inForm) {
        takeForm(reading, form);
        return;
    }
    reading.source = form.source;
    reading.device = id.device;
    reading.inode = id.inode;
    reading.kind = StepKind::Renamed;
    reading.byRename = true;
}

// What a held letter's form says of its placement: renamed from its held
// file where it is in form already, else copied.
void MailWaves::takeForm(Reading& reading, const MailForm& form) {
    reading.source = form.source;
    reading.placedSize = form.placed.size;
    reading.placedChecksum = form.placed.checksum;
    reading.kind = StepKind::Placed;
    reading.byRename = form.inForm;
}

void MailWaves::vacateAll(const std::vector<std::uint32_t>& leaving, WaveOutcome& wave) {
    if (leaving.empty()) return;
    const auto stepFor = [this, &leaving](std::size_t i) {
        const PlannedMail& mail = plan_.mail[leaving[i]];
        FileStep step;
        step.kind = mail.action == MailAction::SetAside ? StepKind::SetAside : StepKind::Held;
        step.name = plan_.spelling(mail);
        return step;
    };
    const dos::Result<StepRange> moved = folders_.moveAllIn(leaving.size(), stepFor, journal_, group_);
    if (!moved) {
        wave.fatal = moved.error();
        return;
    }
    std::int16_t lastSetAside = -1;
    for (std::size_t i = 0; i < leaving.size(); ++i) {
        const PlannedMail& mail = plan_.mail[leaving[i]];
        countOut(mail, lastSetAside, wave);
        if (mail.action != MailAction::SetAside) continue;
        wave.notes.push_back(plan_.spelling(mail) + " was set aside as " + (*moved)[i].path + ": " + plan_.why(mail));
    }
}

// Each held file that could not be read where it lay read now, for its form
// and content, before any placement is journaled: a recovery knows the files
// by what the lines say.
void MailWaves::readHeld(std::vector<Reading>& readings, WaveOutcome& wave) {
    for (Reading& reading : readings) {
        if (wave.fatal) return;
        if (reading.kind != StepKind::Held) continue;
        reading.kind = StepKind::Folder;
        const std::string held = plan_.spelling(*reading.mail);
        dos::Result<dos::File> file = dos::openInFolder(folders_.heldFolder(), held, dos::OpenMode::ReadBinary);
        if (!file && file.error().err == ENOENT) continue;
        const dos::Result<MailForm> form = file ? lookAtMail(*file) : dos::Result<MailForm>(file.error());
        if (file) (void)file->close();
        if (!form) {
            MailOutcome kept;
            keep(held, dos::describe(form.error()), kept);
            addToWave(std::move(kept), wave);
            continue;
        }
        takeForm(reading, *form);
    }
}

// Each letter to be copied made whole in the copy folder, all on disk
// together before any placement is journaled. A copy that can't be made
// leaves its letter set aside; what it left in the folder goes with it.
void MailWaves::makeCopies(std::vector<Reading>& readings, WaveOutcome& wave) {
    dos::GroupSync copies(kDataDirectory, dos::syncMethodFor(kDataDirectory));
    bool any = false;
    for (Reading& reading : readings) {
        if (reading.kind != StepKind::Placed || reading.byRename) continue;
        const PlannedMail& mail = *reading.mail;
        if (const dos::Status made = folders_.makeCopyFolder(journal_); !made) {
            wave.fatal = made.error();
            return;
        }
        const std::string held = plan_.spelling(mail);
        // The game may delete mail: a letter gone before it was held leaves nothing to copy.
        const dos::Result<bool> there = dos::existsInFolder(folders_.heldFolder(), held);
        if (!there) {
            wave.fatal = there.error();
            return;
        }
        if (!*there) {
            reading.kind = StepKind::Folder;
            continue;
        }
        const dos::Status copied = makeCopy(held, plan_.newName(mail), reading, copies);
        if (copied) {
            any = true;
            continue;
        }
        reading.kind = StepKind::Folder;
        MailOutcome kept;
        keep(held, dos::describe(copied.error()), kept);
        addToWave(std::move(kept), wave);
        if (wave.fatal) return;
    }
    if (!any) return;
    const dos::Folder* const folders[] = {&folders_.copyFolder()};
    if (const dos::Status synced = copies.commit(kDataDirectory, folders); !synced) wave.fatal = synced.error();
}

// Made afresh with the held file's owner and mode before any byte, so the
// game can write it; which file it is is known before its placement is
// journaled.
dos::Status MailWaves::makeCopy(const std::string& held, const std::string& copy, Reading& reading,
                                dos::GroupSync& copies) {
    dos::Result<dos::File> from = dos::openInFolder(folders_.heldFolder(), held, dos::OpenMode::ReadText);
    if (!from) return from.error();
    dos::Result<dos::File> to = dos::createInFolder(folders_.copyFolder(), copy);
    if (!to) return to.error();
    dos::Status copied = keepOwnership(*to, *from);
    if (copied) copied = copyAsText(*from, *to);
    (void)from->close();
    const dos::Result<std::uint64_t> birth = to->birth();
    if (copied && !birth) copied = birth.error();
    if (copied) copied = copies.add(*to);
    const dos::Status closed = to->close();
    if (!copied) return copied;
    if (!closed) return closed;
    reading.copyPath = folders_.copyFolder().path() + "/" + copy;
    reading.device = to->id().device;
    reading.inode = to->id().inode;
    reading.birth = *birth;
    return {};
}

// Every placement journaled with one sync. A letter whose new number is
// taken goes into the run's folder: an undo finds it there too.
void MailWaves::journalPlacements(const std::vector<Reading>& readings, WaveOutcome& wave) {
    std::vector<const Reading*> placing;
    bool anyRenamed = false;
    for (const Reading& reading : readings) {
        if (reading.kind == StepKind::Folder) continue;
        placing.push_back(&reading);
        anyRenamed = anyRenamed || reading.kind == StepKind::Renamed;
    }
    if (placing.empty()) return;
    if (anyRenamed) {
        if (const dos::Status made = folders_.makeRunFolder(journal_); !made) {
            wave.fatal = made.error();
            return;
        }
    }
    const auto stepFor = [&](std::size_t i) {
        const Reading& reading = *placing[i];
        const PlannedMail& mail = *reading.mail;
        const bool renamed = reading.kind == StepKind::Renamed;
        FileStep step;
        step.kind = reading.kind;
        step.name = plan_.newName(mail);
        step.path = renamed ? plan_.spelling(mail) : folders_.heldFolder().path() + "/" + plan_.spelling(mail);
        step.byRename = reading.byRename;
        step.source = reading.source;
        step.placed = renamed ? reading.source : FileCheck{reading.placedSize, reading.placedChecksum};
        step.device = reading.device;
        step.inode = reading.inode;
        step.birth = reading.birth;
        step.copyPath = reading.copyPath;
        return step;
    };
    const dos::Result<StepRange> announced = journal_.fileSteps(placing.size(), stepFor);
    if (!announced) {
        wave.fatal = announced.error();
        return;
    }
    placements_ = *announced;
    placedSlots_.reserve(placing.size());
    for (const Reading* reading : placing) placedSlots_.push_back(reading->mail->oldSlot);
}

MailOutcome MailWaves::place(std::int16_t oldSlot) {
    MailOutcome outcome;
    while (nextPlacement_ < placedSlots_.size() && placedSlots_[nextPlacement_] < oldSlot) ++nextPlacement_;
    if (nextPlacement_ == placedSlots_.size() || placedSlots_[nextPlacement_] != oldSlot) return outcome;
    const FileStep step = placements_[nextPlacement_];
    if (step.kind == StepKind::Renamed) return placeByOneRename(step);
    const std::string held = leafOf(step.path);
    if (!step.byRename) return placeCopy(step, held);
    const dos::Status placed = dos::moveOutOfFolder(folders_.heldFolder(), held, step.name);
    if (placed) {
        if (const dos::Status left = leaveRenamedFromHeld(step); !left) outcome.fatal = left.error();
        outcome.moved = true;
        return outcome;
    }
    keep(held, dos::describe(placed.error().err == EEXIST ? takenName(step) : placed.error()), outcome);
    return outcome;
}

// Every new number was free once the old files were held; a file there now
// is nobody's mail that could be trusted to be this player's. A rename that
// never replaces finds it by itself, and the letter is set aside; an unused
// copy stays in its folder until the run ends. A rename cut off between its
// link and its unlink has placed the copy all the same.
MailOutcome MailWaves::placeCopy(const FileStep& step, const std::string& held) {
    MailOutcome outcome;
    const dos::Status placed = dos::moveOutOfFolder(folders_.copyFolder(), leafOf(step.copyPath), step.name);
    if (!placed && placed.error().err != EEXIST) {
        const dos::Result<dos::Entry> there = dos::query(step.name);
        if (!there) {
            outcome.fatal = there.error();
            return outcome;
        }
        outcome.moved = there->found == dos::Found::Exists && there->device == step.device && there->inode == step.inode;
    }
    if (placed || outcome.moved) {
        if (const dos::Status left = leaveRenamedFromHeld(step); !left) outcome.fatal = left.error();
        outcome.moved = true;
        return outcome;
    }
    keep(held, dos::describe(placed.error().err == EEXIST ? takenName(step) : placed.error()), outcome);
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
        left_.push_back(renamedAs(step, plan_.seen));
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

// A letter placed from its held file or its copy keeps its size and
// modification time: a write by the game moves them.
dos::Status MailWaves::leaveRenamedFromHeld(const FileStep& step) {
    const dos::Result<dos::Entry> entry = dos::query(step.name);
    if (!entry) return entry.error();
    LeftLetter left = leftAs(step, dos::FileId{entry->device, entry->inode}, step.placed.size);
    left.modified = entry->modified;
    left_.push_back(std::move(left));
    return {};
}

void MailWaves::keep(const std::string& held, const std::string& why, MailOutcome& outcome) {
    noteSetAside(folders_.keepHeld(held, journal_), held, why, outcome);
}

void MailWaves::setAside(const std::string& name, const std::string& why, MailOutcome& outcome) {
    noteSetAside(folders_.setAsideUnplaced(name, journal_), name, why, outcome);
}

dos::Status MailWaves::makeDurable(dos::File& players) {
    if (const dos::Status written = group_.add(players); !written) return written;
    return folders_.commitPlacements(group_);
}
