/*
 * Moves or links a run's starting files into its backup folder and writes the note that tells how
 * to restore them. Both backup steps open the folder through one path check, journal the
 * destination unless the journal already has one, change the disk and then sync. The journal may
 * therefore name a file that never arrived, so the note is built from what the folder and the
 * temporary name hold at that moment. Errors go back to the caller at once, leaving the journaled
 * destination for a later attempt to reuse.
 */
#include "packer/recovery/backup.h"

#include <cerrno>
#include <optional>
#include <string_view>

#include "packer/base/checksum.h"
#include "packer/base/names.h"
#include "packer/game/mail_form.h"
#include "packer/game/temp_name.h"
#include "packer/recovery/restore_note.h"

namespace {

// Only "DVPACK.OLD/<run>", opened a folder at a time and never through a
// link, so a journal can't make the backup land anywhere else.
dos::Result<dos::Folder> openBackupFolder(const std::string& path) {
    const std::size_t slash = path.find('/');
    const std::string top = path.substr(0, slash);
    // "DVPACK.OLD/7" splits into "DVPACK.OLD" and "7". A path with no slash gives an empty run,
    // and "DVPACK.OLD/7/x" gives "7/x"; both are refused below with EINVAL.
    const std::string run = slash == std::string::npos ? "" : path.substr(slash + 1);
    if (!dos::sameName(top, kSetAsideFolder) || run.empty() || run == "." || run == ".." ||
        run.find_first_of("/\\") != std::string::npos) {
        return dos::Error{dos::Op::Open, EINVAL, path, {}};
    }
    dos::Result<dos::Folder> folder = dos::openFolder(nullptr, top);
    if (!folder) return folder.error();
    return dos::openFolder(&*folder, run);
}

// A folder that can't be opened is an error here, not a false, so the note never takes it for a
// missing file.
dos::Result<bool> holds(const std::string& folderPath, const std::string& name) {
    dos::Result<dos::Folder> folder = openBackupFolder(folderPath);
    if (!folder) return folder.error();
    return dos::existsInFolder(*folder, name);
}

}  // namespace

// To be asked before the steps below: an empty folder path fails with EINVAL in openBackupFolder.
bool keepsBackup(const JournalContents& contents) { return !contents.backupFolder.empty(); }

dos::Status backUpMarriage(Journal& journal) {
    const JournalContents& contents = journal.contents();
    const dos::Result<dos::Entry> marriage = dos::query(kMarriageFile);
    if (!marriage) return marriage.error();
    // With no old marriage file there is nothing to keep: this succeeds and journals nothing.
    if (!marriage->exists()) return {};
    dos::Result<dos::Folder> folder = openBackupFolder(contents.backupFolder);
    if (!folder) return folder.error();
    const std::string& name = marriage->spelling;
    // A path already in the journal comes from an earlier attempt and is not announced twice.
    if (contents.marriageBackup.empty()) {
        if (const dos::Status announced = journal.backup(BackupStep::Marriage, folder->path() + "/" + name); !announced) {
            return announced;
        }
    }
    // A name made before a crash is this run's own: only its sync may be missing.
    const dos::Result<bool> there = dos::existsInFolder(*folder, name);
    if (!there) return there.error();
    if (!*there) {
        if (const dos::Status linked = dos::linkIntoFolder(name, *folder, name); !linked) return linked;
    }
    return dos::syncFolder(*folder);
}

dos::Status backUpOriginal(Journal& journal, const std::string& playerName) {
    const JournalContents& contents = journal.contents();
    dos::Result<dos::Folder> folder = openBackupFolder(contents.backupFolder);
    if (!folder) return folder.error();
    if (contents.playerBackup.empty()) {
        if (const dos::Status announced = journal.backup(BackupStep::Player, folder->path() + "/" + playerName);
            !announced) {
            return announced;
        }
    }
    // On EXDEV this returns with the destination already journaled though the file keeps its
    // temporary name; writeRestoreNote looks in both places for that reason.
    if (const dos::Status moved = dos::moveIntoFolder(contents.tempName, *folder, playerName); !moved) return moved;
    // The folder gaining the name is synced before the directory losing it, so that a power cut
    // between the two should leave a name to find the file by.
    if (const dos::Status entered = dos::syncFolder(*folder); !entered) return entered;
    return dos::syncDirectory(directoryOf(contents.tempName));
}

std::string originalStaysText(const JournalContents& contents, const std::string& playerName) {
    return "the original " + playerName + " stays as " + contents.tempName + ", as " + contents.backupFolder +
           " lies on another file system";
}

dos::Status writeRestoreNote(const JournalContents& contents, const std::string& playerName) {
    // An empty original or marriageName means that the file was not found.
    BackupPlaces places{playerName, "", ""};
    const dos::Result<bool> original = holds(contents.backupFolder, playerName);
    if (!original) return original.error();
    if (*original) {
        places.original = contents.backupFolder + "/" + playerName;
    } else {
        const dos::Result<dos::Entry> temp = dos::query(contents.tempName);
        if (!temp) return temp.error();
        if (temp->exists()) places.original = contents.tempName;
    }
    if (!contents.marriageBackup.empty()) {
        // "DVPACK.OLD/7/MARRAGE.DAT" gives "MARRAGE.DAT"; without a slash, rfind's npos plus 1
        // wraps to 0 and the whole string is the name.
        const std::string name = contents.marriageBackup.substr(contents.marriageBackup.rfind('/') + 1);
        const dos::Result<bool> marriage = holds(contents.backupFolder, name);
        if (!marriage) return marriage.error();
        if (*marriage) places.marriageName = name;
    }
    // The two callbacks can't return an error, so the first one is kept here and checked once the
    // text is built, before the note on disk is replaced.
    std::optional<dos::Error> unread;
    const auto exists = [&unread](const std::string& path) {
        const dos::Result<dos::Entry> entry = dos::query(path);
        if (!entry && !unread) unread = entry.error();
        return entry && entry->exists();
    };
    const auto content = [&unread](const std::string& path) -> std::optional<FileCheck> {
        const dos::Result<dos::Entry> entry = dos::query(path);
        if (!entry && !unread) unread = entry.error();
        if (!entry || entry->found != dos::Found::Exists || entry->type != dos::Type::File) return std::nullopt;
        // Only letters are asked after, and none larger was placed: such a file is not read.
        if (entry->size > kLargestLetter) return std::nullopt;
        const dos::Result<FileCheck> check = checkFile(path);
        if (!check && !unread) unread = check.error();
        return check ? std::optional<FileCheck>(*check) : std::nullopt;
    };
    const std::string text = restoreNote(contents, places, {exists, content});
    // A note that can't tell where a letter is would put it back wrong.
    if (unread) return *unread;
    return dos::replaceWithContent(contents.backupFolder, kRestoreNote, kRestoreNoteSide, dos::OpenMode::CreateBinary,
                                   [&text](dos::File& note) { return note.write(std::string_view(text)); });
}
