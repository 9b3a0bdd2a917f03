#include "packer/mail.h"

#include <cerrno>
#include <cstdio>

#include "packer/plain_file.h"

namespace {

// Takes the new file away again after a move that failed.
dos::Status undone(const std::string& newName, dos::Status why) {
    (void)dos::deleteFile(newName);
    return why;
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

dos::Status dropMail(std::int16_t slot) {
    const std::string name = mailName(slot);
    const dos::Result<dos::Entry> entry = dos::query(name);
    if (!entry || !entry->exists()) return {};
    if (const dos::Status usable = plainFile(*entry, name); !usable) return usable;
    (void)dos::deleteFile(name);
    return {};
}

dos::Status moveMail(std::int16_t oldSlot, std::int16_t newSlot, std::string_view caseReference) {
    const std::string oldName = mailName(oldSlot);
    const dos::Result<dos::Entry> source = dos::query(oldName);
    if (!source) return source.error();
    if (!source->exists()) return {};
    if (const dos::Status usable = plainFile(*source, oldName); !usable) return usable;

    // A file under the new number is mail that could not move away earlier,
    // or could not be deleted with its slot: both stay as they are.
    const std::string newName = dos::inCaseStyleOf(mailName(newSlot), caseReference);
    const dos::Result<dos::Entry> target = dos::query(newName);
    if (!target) return target.error();
    if (target->exists()) return dos::Error{dos::Op::Open, EEXIST, newName, {}};

    dos::Result<dos::File> from = dos::openFile(oldName, dos::OpenMode::ReadText);
    if (!from) return from.error();
    dos::Result<dos::File> to = dos::openFile(newName, dos::OpenMode::WriteText);
    if (!to) return to.error();
    const dos::Status copied = copyTextStream(*from, *to);
    (void)from->close();
    const dos::Status closed = to->close();
    if (!copied) return undone(newName, copied);
    if (!closed) return undone(newName, closed);
    // A read-only old file stays: the copy goes, so the mail is under one number.
    if (const dos::Status removed = dos::deleteFile(oldName); !removed) return undone(newName, removed);
    return {};
}
