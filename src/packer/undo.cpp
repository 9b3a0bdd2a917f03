#include "packer/undo.h"

#include <cerrno>

#include "packer/held_files.h"
#include "packer/mail.h"

namespace {

constexpr const char* kDataDirectory = "";

// The directory part of a DOS path; "" for a bare name.
std::string directoryOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return "";
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

bool holdsOriginal(std::string_view path, const FileIdentity& original) {
    const dos::Result<dos::Entry> entry = dos::query(path);
    return entry && entry->found == dos::Found::Exists && entry->type == dos::Type::File &&
           identityOf(*entry) == original;
}

// A query that fails counts as the file not being there.
bool exists(std::string_view path) {
    const dos::Result<dos::Entry> entry = dos::query(path);
    return entry && entry->exists();
}

dos::Status putPlayersBack(const JournalContents& contents, const std::string& playerName) {
    if (const dos::Status replaced = dos::replaceFile(contents.tempName, playerName); !replaced) return replaced;
    if (const dos::Status synced = dos::syncDirectory(kDataDirectory); !synced) return synced;
    return dos::syncDirectory(directoryOf(contents.tempName));
}

// A move whose line came before its step, or whose put-back came before its
// own line: what is on disk tells which part was done. The old file is back
// under its name by now when it was held; only a journal of an earlier
// version has moves whose old file was deleted, leaving the copy to go back.
dos::Status putMailBack(const JournaledMove& move, const std::string& playerName) {
    const std::string oldName = mailName(move.oldSlot);
    const std::string newName = mailName(move.newSlot);
    const bool oldThere = exists(oldName);
    const bool newThere = exists(newName);
    if (oldThere) {
        // The new file is a copy, whole or not.
        if (!newThere) return {};
        return dos::deleteFile(newName);
    }
    return dos::renameFile(newName, dos::inCaseStyleOf(oldName, playerName));
}

// The file steps journaled after the first movesBefore moves were started,
// the last first.
dos::Status undoFileSteps(const JournalContents& contents, std::size_t movesBefore) {
    for (auto step = contents.fileSteps.rbegin(); step != contents.fileSteps.rend(); ++step) {
        if (step->movesBefore != movesBefore) continue;
        if (const dos::Status undone = undoFileStep(*step); !undone) return undone;
    }
    return {};
}

}  // namespace

OriginalAt findOriginal(const JournalContents& contents, std::string_view playerName) {
    if (holdsOriginal(playerName, contents.original)) return OriginalAt::PlayerFile;
    if (holdsOriginal(contents.tempName, contents.original)) return OriginalAt::TempFile;
    return OriginalAt::Nowhere;
}

UndoResult undoRun(Journal& journal, const std::string& playerName) {
    UndoResult result;
    const JournalContents& contents = journal.contents();
    switch (findOriginal(contents, playerName)) {
    case OriginalAt::PlayerFile: break;
    case OriginalAt::TempFile:
        if (const dos::Status back = putPlayersBack(contents, playerName); !back) {
            // A replace that was made before a sync failed has put them back all the same.
            result.playersBack = holdsOriginal(playerName, contents.original);
            result.status = back;
            return result;
        }
        break;
    case OriginalAt::Nowhere:
        result.status = dos::Error{dos::Op::Replace, ENOENT, contents.tempName, playerName};
        return result;
    }
    result.playersBack = true;
    // Every move put back must be journaled before the next one is: an undo
    // cut off without it could take a put-back file for a copy.
    if (journal.broken()) result.status = journal.rewrite();
    if (!result.status) return result;
    // Held and set-aside files go back before the move they came in, so the
    // names they had are free again in the order they were taken.
    for (std::size_t i = contents.moves.size();; --i) {
        result.status = undoFileSteps(contents, i);
        if (!result.status || i == 0) return result;
        const JournaledMove& move = contents.moves[i - 1];
        if (move.state == MoveState::Failed || move.state == MoveState::Undone) continue;
        result.status = putMailBack(move, playerName);
        if (result.status) result.status = dos::syncDirectory(kDataDirectory);
        if (result.status) result.status = journal.undone(i - 1);
        if (!result.status) return result;
    }
}
