#include "packer/mail_check.h"

#include <cerrno>
#include <vector>

#include "packer/mail.h"
#include "packer/player_record.h"
#include "packer/run_folders.h"

namespace {

std::string cantLeave(const dos::Error& why, const char* because) {
    return dos::describe(why) + ", so the mail of that slot can't be " + because;
}

// What keeps the file, or one of its case twins, from leaving its name;
// nullopt when nothing does.
std::optional<std::string> stuck(const dos::Result<dos::Entry>& entry, const char* because) {
    if (!entry) return cantLeave(entry.error(), because);
    std::vector<dos::Entry> spellings;
    if (entry->found == dos::Found::Exists) spellings.push_back(*entry);
    if (entry->found == dos::Found::Ambiguous) {
        const dos::Result<std::vector<std::string>> twins = twinsOf(entry->spelling);
        if (!twins) return cantLeave(twins.error(), because);
        for (const std::string& twin : *twins) {
            const dos::Result<dos::Entry> each = dos::queryAsSpelt(twin);
            if (!each) return cantLeave(each.error(), because);
            spellings.push_back(*each);
        }
    }
    for (const dos::Entry& spelling : spellings) {
        if (spelling.readOnly) return spelling.spelling + " is read-only, so it can't be " + because;
    }
    return std::nullopt;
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
