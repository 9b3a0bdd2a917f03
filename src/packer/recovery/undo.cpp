#include "packer/recovery/undo.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "packer/base/diagnostics.h"
#include "packer/base/names.h"
#include "packer/game/mail.h"
#include "packer/game/temp_name.h"
#include "packer/recovery/disk_state.h"
#include "packer/recovery/held_files.h"
#include "packer/recovery/recovery_plan.h"

namespace {

// A query that fails decides nothing: taking the file for missing could
// leave a copy behind or move a file onto another.
dos::Result<bool> exists(std::string_view path) {
    const dos::Result<dos::Entry> entry = dos::query(path);
    if (!entry) return entry.error();
    return entry->exists();
}

// Whether two names are one file: a rename between them would do nothing.
dos::Result<bool> sameFile(const std::string& a, const std::string& b) {
    const dos::Result<dos::Entry> first = dos::query(a);
    if (!first) return first.error();
    const dos::Result<dos::Entry> second = dos::query(b);
    if (!second) return second.error();
    return first->exists() && second->exists() && first->device == second->device && first->inode == second->inode;
}

// The packed file beside goes before anything else, so a committed journal
// whose packed file is gone reads as a roll-back under way.
dos::Status dropPackedFile(const std::string& packedName) {
    const dos::Result<bool> there = exists(packedName);
    if (!there) return there.error();
    if (!*there) return {};
    if (const dos::Status removed = dos::deleteFile(packedName); !removed) return removed;
    return dos::syncDirectory(kDataDirectory);
}

// Two names of the original end only by the temporary one going, last. A
// removal that may not be on disk is only told of: should the name come
// back, it is one more name of the player file, found as a leftover. The
// run's own roll-back goes through the folder it holds open; a recovery
// opens the journaled one again.
dos::Status dropSecondName(const JournalContents& contents, const std::string& playerName, const TempPlace* runsPlace) {
    dos::Result<std::optional<TempPlace>> reopened = std::optional<TempPlace>{};
    if (runsPlace == nullptr) {
        reopened = journaledTempPlace(contents.tempName, contents.tempFolder);
        if (!reopened) return reopened.error();
        if (!*reopened) return {};
    }
    const TempPlace& place = runsPlace != nullptr ? *runsPlace : **reopened;
    const dos::Result<bool> same = sameFile(contents.tempName, playerName);
    if (!same) return same.error();
    if (!*same) return {};
    if (const dos::Status removed = deleteTemp(place); !removed) return removed;
    if (const dos::Status synced = syncTempPlace(place); !synced) diagnose(synced.error());
    return {};
}

dos::Status putPlayersBack(const std::string& from, const std::string& playerName) {
    if (const dos::Status replaced = dos::replaceFile(from, playerName); !replaced) return replaced;
    if (const dos::Status synced = dos::syncDirectory(kDataDirectory); !synced) return synced;
    return dos::syncDirectory(directoryOf(from));
}

// At most most bytes, so a source that grew is never read to its end.
dos::Status copyStream(dos::File& source, dos::File& to, std::uint64_t most) {
    std::uint8_t chunk[32 * 1024];
    for (std::uint64_t copied = 0; copied < most;) {
        const std::size_t asked = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, most - copied));
        const dos::Result<std::size_t> got = source.read(std::span<std::uint8_t>(chunk, asked));
        if (!got) return got.error();
        if (*got == 0) return {};
        if (const dos::Status written = to.write(std::span<const std::uint8_t>(chunk, *got)); !written) return written;
        copied += *got;
    }
    return {};
}

// The copy is the run's account's, with the original's mode, before a byte is in it.
dos::Status ownLikeOriginal(dos::File& copy, const dos::File& source) {
    const dos::Result<dos::Ownership> original = source.ownership();
    if (!original) return original.error();
    dos::Result<dos::Ownership> own = copy.ownership();
    if (!own) return own.error();
    own->mode = original->mode;
    const dos::Result<dos::Ownership> now = copy.takeOwnership(*own);
    if (!now) return now.error();
    return {};
}

// Only a whole copy takes the player file's name; one byte more than the
// original tells a source that is longer.
dos::Status copyPlayersOver(const std::string& from, const std::string& playerName,
                            const std::optional<FileCheck>& original) {
    const dos::Error notTheOriginal{dos::Op::Read, EIO, from, {}};
    if (!original) return notTheOriginal;
    dos::Result<dos::File> source = dos::openFile(from, dos::OpenMode::ReadBinary);
    if (!source) return source.error();
    const auto write = [&](dos::File& to) {
        const dos::Status owned = ownLikeOriginal(to, *source);
        return owned ? copyStream(*source, to, original->size + 1) : owned;
    };
    const auto check = [&](const std::string& side) -> dos::Status {
        const dos::Result<FileCheck> copied = checkFile(side);
        if (!copied) return copied.error();
        if (*copied != *original) return notTheOriginal;
        return {};
    };
    const dos::Status copied =
        dos::replaceWithContent(kDataDirectory, playerName, dos::inCaseStyleOf(kPlayerSideName, playerName),
                                dos::OpenMode::CreateBinary, write, check);
    (void)source->close();
    return copied;
}

// Another directory's file is only read: its content comes into this
// directory's player file, and the journal says the original is there now.
dos::Status copyPlayersIn(Journal& journal, const std::string& from, const std::string& playerName) {
    if (const dos::Status copied = copyPlayersOver(from, playerName, journal.contents().originalCheck()); !copied) {
        return copied;
    }
    JournalContents contents = journal.contents();
    const dos::Result<dos::Entry> entry = dos::query(playerName);
    if (!entry) return entry.error();
    const dos::Result<dos::DirectoryId> here = dos::identifyDirectory(kDataDirectory);
    if (!here) return here.error();
    contents.original = identityOf(*entry);
    contents.directory = *here;
    // The letters renamed in one go and the copies made are files of the
    // other directory: from now on only their content tells them.
    FileSteps steps;
    steps.reserve(contents.fileSteps.size());
    for (FileStep step : contents.fileSteps) {
        if (step.kind == StepKind::Renamed) step.device = step.inode = 0;
        step.copyPath.clear();
        steps.push_back(step);
    }
    contents.fileSteps = std::move(steps);
    if (const dos::Status rewritten = journal.rewriteAs(std::move(contents)); !rewritten) return rewritten;
    diagnose("the original player data was copied from " + from + " into " + playerName + "; " + from +
             " belongs to another directory and is left as it is");
    return {};
}

// A rename between two names of one file would do nothing.
dos::Status putOriginalBack(const std::string& from, const std::string& playerName) {
    const dos::Result<bool> same = sameFile(from, playerName);
    if (!same) return same.error();
    if (*same) return {};
    return putPlayersBack(from, playerName);
}

// A move whose line came before its step, or whose put-back came before its
// own line: what is on disk tells which part was done. The old file is back
// under its name by now when it was held; only a journal of an earlier
// version has moves whose old file was deleted, leaving the copy to go back.
dos::Status putMailBack(const JournaledMove& move, const std::string& playerName) {
    const std::string oldName = mailName(move.oldSlot);
    const std::string newName = mailName(move.newSlot);
    const dos::Result<bool> oldFound = exists(oldName);
    if (!oldFound) return oldFound.error();
    const dos::Result<bool> newFound = exists(newName);
    if (!newFound) return newFound.error();
    if (!*oldFound && !*newFound) {
        // The game may delete mail; the players matter more than a letter.
        diagnose("the mail of old slot " + std::to_string(move.oldSlot) + " is gone: neither " + oldName + " nor " +
                 newName + " exists");
        return {};
    }
    if (*oldFound) {
        // The new file is a copy, whole or not.
        if (!*newFound) return {};
        return dos::deleteFile(newName);
    }
    return dos::renameFile(newName, dos::inCaseStyleOf(oldName, playerName));
}

// The file steps journaled after the first movesBefore moves were started,
// the last first.
dos::Status undoFileSteps(const JournalContents& contents, std::size_t movesBefore) {
    for (std::size_t at = contents.fileSteps.size(); at-- > 0;) {
        if (contents.fileSteps[at].movesBefore != movesBefore) continue;
        if (const dos::Status undone = undoFileStepAt(contents.fileSteps, at, RenameSite{}); !undone) return undone;
    }
    return {};
}

bool isPlacement(StepKind kind) {
    return kind == StepKind::Placed || kind == StepKind::Kept || kind == StepKind::Renamed;
}

// Whether any step is of the kind.
bool anyOf(const FileSteps& steps, bool (*is)(StepKind)) {
    for (std::size_t at = 0; at < steps.size(); ++at) {
        if (is(steps.kindAt(at))) return true;
    }
    return false;
}

bool isRename(StepKind kind) { return kind == StepKind::Renamed; }
bool isCopy(StepKind kind) { return kind == StepKind::Placed; }

// Only a run that renamed letters in one step or made copies needs to know
// whether this is still its directory.
dos::Result<RenameSite> renameSiteOf(const JournalContents& contents) {
    RenameSite site{true, runFolderOf(contents)};
    if (!anyOf(contents.fileSteps, isRename) && !anyOf(contents.fileSteps, isCopy)) return site;
    const dos::Result<dos::DirectoryId> here = dos::identifyDirectory(kDataDirectory);
    if (!here) return here.error();
    site.sameDirectory = contents.directory && *here == *contents.directory;
    return site;
}

// The steps of the one kind, the last first, then on disk together.
dos::Status undoAll(const JournalContents& contents, bool placements, const RenameSite& site, dos::GroupSync& group) {
    bool any = false;
    for (std::size_t at = contents.fileSteps.size(); at-- > 0;) {
        const StepKind kind = contents.fileSteps.kindAt(at);
        if (isPlacement(kind) != placements || kind == StepKind::Folder) continue;
        if (const dos::Status undone = undoFileStepAt(contents.fileSteps, at, site, &group); !undone) return undone;
        any = true;
    }
    if (!any || group.method() != dos::SyncMethod::FileSystem) return {};
    return group.commit(kDataDirectory, {});
}

// A folder that still holds something stays, as do the folders above it: a
// letter the undo set aside, or a file it could not put back (its name taken,
// as by its case twin put back first), or an entry that is not the run's.
dos::Status removeFolders(const JournalContents& contents) {
    for (std::size_t at = contents.fileSteps.size(); at-- > 0;) {
        if (contents.fileSteps.kindAt(at) != StepKind::Folder) continue;
        const dos::Status removed = undoFileStep(contents.fileSteps[at]);
        if (removed || removed.error().err == ENOTEMPTY || removed.error().err == EEXIST) continue;
        return removed;
    }
    return {};
}

// A run that journals no mail moves changed its mail in waves, and is undone
// in waves: every placement taken back and that journaled, so the names are
// the held files' own again; then every held and set-aside file back under
// its name; then the folders.
dos::Status undoWaves(Journal& journal) {
    dos::GroupSync group(kDataDirectory, dos::syncMethodFor(kDataDirectory));
    const dos::Result<RenameSite> site = renameSiteOf(journal.contents());
    if (!site) return site.error();
    if (!journal.contents().placementsUndone) {
        if (const dos::Status undone = undoAll(journal.contents(), true, *site, group); !undone) return undone;
        if (anyOf(journal.contents().fileSteps, isPlacement)) {
            if (const dos::Status written = journal.placementsUndone(); !written) return written;
        }
    }
    const JournalContents& contents = journal.contents();
    if (const dos::Status undone = undoAll(contents, false, *site, group); !undone) return undone;
    return removeFolders(contents);
}

dos::Status undoMail(Journal& journal, const std::string& playerName) {
    // Every move put back must be journaled before the next one is: an undo
    // cut off without it could take a put-back file for a copy.
    if (journal.broken()) {
        if (const dos::Status rewritten = journal.rewrite(); !rewritten) return rewritten;
    }
    const JournalContents& contents = journal.contents();
    if (contents.moves.empty()) return undoWaves(journal);
    // Held and set-aside files go back before the move they came in, so the
    // names they had are free again in the order they were taken.
    for (std::size_t i = contents.moves.size();; --i) {
        if (const dos::Status undone = undoFileSteps(contents, i); !undone || i == 0) return undone;
        const JournaledMove& move = contents.moves[i - 1];
        if (move.state == MoveState::Failed || move.state == MoveState::Undone) continue;
        dos::Status back = putMailBack(move, playerName);
        if (back) back = dos::syncDirectory(kDataDirectory);
        if (back) back = journal.undone(i - 1);
        if (!back) return back;
    }
}

dos::Status takeStep(Journal& journal, const RecoveryStep& step, const std::string& playerName,
                     const TempPlace* runsPlace) {
    switch (step.kind) {
    case RecoveryStepKind::DeletePackedFile: return dropPackedFile(step.path);
    case RecoveryStepKind::PutOriginalBack: return putOriginalBack(step.path, playerName);
    case RecoveryStepKind::CopyOriginalIn: return copyPlayersIn(journal, step.path, playerName);
    case RecoveryStepKind::OriginalNowhere: return dos::Error{dos::Op::Replace, ENOENT, step.path, playerName};
    case RecoveryStepKind::UndoMail: return undoMail(journal, playerName);
    case RecoveryStepKind::DropSecondName: return dropSecondName(journal.contents(), playerName, runsPlace);
    default: return {};
    }
}

}  // namespace

UndoResult undoRun(Journal& journal, const std::string& playerName, const std::vector<RecoveryStep>& steps,
                   const TempPlace* runsPlace) {
    UndoResult result;
    for (const RecoveryStep& step : steps) {
        // A replace that was made before a sync failed has put them back all the same.
        if (step.kind == RecoveryStepKind::UndoMail) result.playersBack = holdsOriginal(journal.contents(), playerName);
        if (result.status) result.status = takeStep(journal, step, playerName, runsPlace);
    }
    return result;
}
