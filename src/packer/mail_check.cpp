#include "packer/mail_check.h"

#include <cerrno>

#include "packer/mail.h"
#include "packer/player_record.h"
#include "packer/run_folders.h"

namespace {

// What keeps the file from leaving its name; nullopt when nothing does.
std::optional<std::string> stuck(const dos::Result<dos::Entry>& entry, const char* because) {
    if (!entry) return dos::describe(entry.error()) + ", so the mail of that slot can't be " + because;
    if (entry->found != dos::Found::Exists || !entry->readOnly) return std::nullopt;
    return entry->spelling + " is read-only, so it can't be " + because;
}

// Mail set aside needs a folder of dvpack's own, never a link or a file.
std::optional<std::string> folderProblem() {
    const dos::Result<dos::Entry> entry = dos::query(kSetAsideFolder);
    if (!entry) return dos::describe(entry.error()) + ", so no mail could be set aside";
    if (!entry->exists()) return std::nullopt;
    if (entry->found == dos::Found::Exists && entry->type == dos::Type::Directory && !entry->readOnly) {
        return std::nullopt;
    }
    return entry->spelling + " is no folder that mail can be set aside in";
}

}  // namespace

dos::Result<std::optional<std::string>> unmovableMail(const std::string& playerName, std::int64_t recordCount) {
    dos::Result<dos::File> players = dos::openFile(playerName, dos::OpenMode::ReadBinary);
    if (!players) return players.error();
    PlayerRecord record;
    std::int64_t newSlot = 0;
    bool anyMailLeaves = false;
    for (std::int64_t slot = 0; slot < recordCount; ++slot) {
        const dos::Result<std::size_t> got = players->read(record.bytes);
        if (!got) return got.error();
        if (*got < kRecordBytes) return dos::Error{dos::Op::Read, ENODATA, playerName, {}};
        const bool live = !isDeletedSlot(record);
        if (live && newSlot++ == slot) continue;
        const dos::Result<dos::Entry> entry = dos::query(mailName(static_cast<std::int16_t>(slot)));
        if (std::optional<std::string> problem = stuck(entry, live ? "moved" : "deleted")) return problem;
        anyMailLeaves = anyMailLeaves || entry->exists();
    }
    if (anyMailLeaves) return folderProblem();
    return std::optional<std::string>{};
}
