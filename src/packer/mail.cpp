#include "packer/mail.h"

#include <cerrno>
#include <cstdio>

#include "packer/owners.h"
#include "packer/plain_file.h"

namespace {

constexpr const char* kDataDirectory = "";

// Copies the old file into the new one, puts the copy and its name on disk,
// and only then deletes the old file. Nothing is deleted when it fails.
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
    if (const dos::Status entered = dos::syncDirectory(kDataDirectory); !entered) return entered;
    return dos::deleteFile(oldName);
}

// Takes the new file of a failed move away again; true when none is left.
bool takenAway(const std::string& newName) {
    const dos::Status removed = dos::deleteFile(newName);
    return removed || removed.error().err == ENOENT;
}

}  // namespace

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

dos::Status dropMail(std::int16_t slot, MailCounts& counts) {
    const std::string name = mailName(slot);
    const dos::Result<dos::Entry> entry = dos::query(name);
    if (!entry || !entry->exists()) return {};
    if (const dos::Status usable = plainFile(*entry, name); !usable) return usable;
    if (dos::deleteFile(name)) ++counts.deleted;
    return {};
}

dos::Status moveMail(std::int16_t oldSlot, std::int16_t newSlot, std::string_view caseReference, Journal& journal,
                     MailCounts& counts) {
    const std::string oldName = mailName(oldSlot);
    const dos::Result<dos::Entry> source = dos::query(oldName);
    if (!source) return source.error();
    if (!source->exists()) return {};
    if (const dos::Status usable = plainFile(*source, oldName); !usable) return usable;
    // Its deletion would be refused after the copy, and the copy, read-only
    // as its original, could not be taken back: nothing is made.
    if (source->readOnly) return dos::Error{dos::Op::Delete, EACCES, oldName, {}};

    // A file under the new number is mail that could not move away earlier,
    // or could not be deleted with its slot: both stay as they are.
    const std::string newName = dos::inCaseStyleOf(mailName(newSlot), caseReference);
    const dos::Result<dos::Entry> target = dos::query(newName);
    if (!target) return target.error();
    if (target->exists()) return dos::Error{dos::Op::Open, EEXIST, newName, {}};

    if (const dos::Status announced = journal.moving(oldSlot, newSlot); !announced) return announced;
    if (const dos::Status copied = copyAcross(oldName, newName); !copied) {
        // A copy that can't be taken away is left to an undo: the move is not marked failed.
        if (takenAway(newName)) (void)journal.moveFailed(oldSlot, newSlot);
        return copied;
    }
    ++counts.moved;
    // The old file is gone, so the move is done, even if its deletion may not be on disk.
    const dos::Status deletionSynced = dos::syncDirectory(kDataDirectory);
    const dos::Status reported = journal.moved(oldSlot, newSlot);
    return deletionSynced ? reported : deletionSynced;
}
