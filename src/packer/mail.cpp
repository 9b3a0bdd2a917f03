#include "packer/mail.h"

#include <cerrno>
#include <cstdio>

#include "packer/owners.h"
#include "packer/plain_file.h"

namespace {

constexpr const char* kDataDirectory = "";

// Copies the old file into the new one and puts the copy and its name on
// disk. The old file is left as it is.
dos::Status copyAcross(const std::string& oldName, const std::string& newName) {
    dos::Result<dos::File> from = dos::openFile(oldName, dos::OpenMode::ReadText);
    if (!from) return from.error();
    dos::Result<dos::File> to = dos::openFile(newName, dos::OpenMode::WriteText);
    if (!to) return to.error();
    if (const dos::Status owned = keepOwnership(*to, *from); !owned) return owned;
    const dos::Status copied = copyTextStream(*from, *to);
    (void)from->close();
    const dos::Status synced = copied ? to->sync() : copied;
    const dos::Status closed = to->close();
    if (!synced) return synced;
    if (!closed) return closed;
    return dos::syncDirectory(kDataDirectory);
}

// Takes the new file of a failed copy away again; true when none is left. A
// copy whose opens failed made nothing, and what has the name is not ours.
bool takenAway(const std::string& newName, const dos::Error& why) {
    if (why.op == dos::Op::Open) return true;
    const dos::Status removed = dos::deleteFile(newName);
    return removed || removed.error().err == ENOENT;
}

void setAside(const std::string& spelling, const std::string& why, RunFolders& folders, Journal& journal,
              MailOutcome& outcome) {
    const dos::Result<std::string> path = folders.setAside(spelling, journal);
    if (!path) {
        outcome.fatal = path.error();
        return;
    }
    outcome.setAside = true;
    outcome.notes.push_back(spelling + " was set aside as " + *path + ": " + why);
}

// Mail that can't go where it belongs: every spelling of it set aside.
void setAsideAll(const dos::Entry& entry, const std::string& why, RunFolders& folders, Journal& journal,
                 MailOutcome& outcome) {
    if (entry.found != dos::Found::Ambiguous) {
        setAside(entry.spelling, why, folders, journal, outcome);
        return;
    }
    const dos::Result<std::vector<std::string>> twins = twinsOf(entry.spelling);
    if (!twins) {
        outcome.fatal = twins.error();
        return;
    }
    for (const std::string& twin : *twins) {
        if (!outcome.fatal) setAside(twin, why, folders, journal, outcome);
    }
}

// What keeps a found name from being moved as one mail file: what plainFile
// says, or that it is a directory.
dos::Status movable(const dos::Entry& entry, const std::string& name) {
    if (const dos::Status usable = plainFile(entry, name); !usable) return usable;
    if (entry.type == dos::Type::Directory) return dos::Error{dos::Op::Open, EISDIR, entry.spelling, {}};
    return {};
}

}  // namespace

dos::Result<std::vector<std::string>> twinsOf(const std::string& name) {
    dos::Result<dos::Listing> listing = dos::listDirectory(kDataDirectory);
    if (!listing) return listing.error();
    std::vector<std::string> twins;
    for (const dos::Listed& entry : listing->entries) {
        if (dos::sameName(entry.name, name)) twins.push_back(entry.name);
    }
    return twins;
}

std::string mailName(std::int16_t slot) {
    char name[16];
    std::snprintf(name, sizeof name, "MAIL%d.DAT", slot);
    return name;
}

dos::Status copyTextStream(dos::File& source, dos::File& destination) {
    while (true) {
        const dos::Result<std::optional<std::uint8_t>> next = source.readByte();
        if (!next) return next.error();
        if (!*next) return {};
        if (const dos::Status written = destination.writeByte(**next); !written) return written;
    }
}

MailOutcome dropMail(std::int16_t slot, RunFolders& folders, Journal& journal) {
    MailOutcome outcome;
    const std::string name = mailName(slot);
    const dos::Result<dos::Entry> entry = dos::query(name);
    if (!entry) {
        outcome.fatal = entry.error();
        return outcome;
    }
    if (!entry->exists()) return outcome;
    if (const dos::Status usable = movable(*entry, name); !usable) {
        setAsideAll(*entry, dos::describe(usable.error()) + ", so it can't be deleted", folders, journal, outcome);
        return outcome;
    }
    if (const dos::Status held = folders.hold(entry->spelling, journal); !held) {
        outcome.fatal = held.error();
        return outcome;
    }
    outcome.held = true;
    return outcome;
}

MailOutcome moveMail(std::int16_t oldSlot, std::int16_t newSlot, std::string_view caseReference,
                     RunFolders& folders, Journal& journal) {
    MailOutcome outcome;
    const std::string oldName = mailName(oldSlot);
    const dos::Result<dos::Entry> source = dos::query(oldName);
    if (!source) {
        outcome.fatal = source.error();
        return outcome;
    }
    if (!source->exists()) return outcome;
    if (const dos::Status usable = movable(*source, oldName); !usable) {
        setAsideAll(*source, dos::describe(usable.error()), folders, journal, outcome);
        return outcome;
    }
    const std::string& spelling = source->spelling;
    // DOS never renames a read-only file: it could neither be held nor set aside.
    if (source->readOnly) {
        outcome.fatal = dos::Error{dos::Op::Rename, EACCES, spelling, {}};
        return outcome;
    }

    // Whatever had the new number left it earlier in the run; a file there
    // now is nobody's mail that could be trusted to be this player's.
    const std::string newName = dos::inCaseStyleOf(mailName(newSlot), caseReference);
    const dos::Result<dos::Entry> target = dos::query(newName);
    if (!target) {
        outcome.fatal = target.error();
        return outcome;
    }
    if (target->exists()) {
        setAside(spelling, dos::describe(dos::Error{dos::Op::Open, EEXIST, newName, {}}), folders, journal, outcome);
        return outcome;
    }

    if (const dos::Status announced = journal.moving(oldSlot, newSlot); !announced) {
        outcome.fatal = announced.error();
        return outcome;
    }
    if (const dos::Status copied = copyAcross(spelling, newName); !copied) {
        // A copy that can't be taken away would show under the new number: only an undo can tidy up.
        if (!takenAway(newName, copied.error())) {
            outcome.fatal = copied.error();
            return outcome;
        }
        if (const dos::Status marked = journal.moveFailed(oldSlot, newSlot); !marked) {
            outcome.fatal = marked.error();
            return outcome;
        }
        setAside(spelling, dos::describe(copied.error()), folders, journal, outcome);
        return outcome;
    }
    if (const dos::Status held = folders.hold(spelling, journal); !held) {
        outcome.fatal = held.error();
        return outcome;
    }
    outcome.moved = true;
    if (const dos::Status reported = journal.moved(oldSlot, newSlot); !reported) outcome.fatal = reported.error();
    return outcome;
}
