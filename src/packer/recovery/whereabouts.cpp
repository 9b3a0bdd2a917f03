/*
 * Turns a run's journal and a fresh look at the disk into text for the operator. One path joins
 * the players' part to the mail part and can end in a diagnostic; the other describes the player
 * file and the temporary file one after the other. Mail is named only where a query finds the
 * file, so the text follows the disk and not just what the journal recorded.
 */
#include "packer/recovery/whereabouts.h"

#include <vector>

#include "packer/base/diagnostics.h"
#include "packer/base/names.h"
#include "packer/game/mail.h"
#include "packer/recovery/disk_state.h"
#include "packer/recovery/temp_access.h"
#include "platform/dos/dos.h"

namespace {

// A query that fails counts as absent here, so mail that can't be looked at drops out of the list;
// whatIsAt reports such an error instead.
bool exists(std::string_view path) {
    const dos::Result<dos::Entry> entry = dos::query(path);
    return entry && entry->exists();
}

std::string playersPart(const JournalContents& contents, std::string_view playerName) {
    const DiskState disk = lookAtDisk(contents, playerName);
    const std::string player(playerName);
    // The original under the player's own name settles the matter, so neither the temporary name
    // nor a packed file is mentioned.
    if (disk.playerIsOriginal) return player + " holds the original player data";
    std::string text = disk.original ? "the original player data is in " + disk.original->path
                                     : "the original player data is nowhere to be found";
    if (disk.playerIsPacked) text += ", " + player + " holds the packed players";
    return text;
}

// Mail a run moved, held or set aside that is not back under its own name.
std::string mailPart(const JournalContents& contents) {
    std::string text;
    for (const JournaledMove& move : contents.moves) {
        const std::string newName = mailName(move.newSlot);
        // A move that isn't Done, or whose target has gone since, adds nothing.
        if (move.state != MoveState::Done || !exists(newName)) continue;
        text += ", the mail of old slot " + std::to_string(move.oldSlot) + " is in " + newName;
    }
    for (const FileStep& step : contents.fileSteps) {
        if (step.kind == StepKind::Placed || step.kind == StepKind::Renamed) {
            // Here step.name is where the mail lies now and step.path is where it belongs. Only
            // existence is checked, not content, hence "may hold".
            if (!contents.placementsUndone && exists(step.name)) text += ", " + step.name + " may hold the mail of " + step.path;
            continue;
        }
        // For the remaining kinds the roles turn round: step.path is where the old file lies,
        // step.name what it was called.
        if (step.kind == StepKind::Folder || !exists(step.path)) continue;
        text += ", the old " + step.name + " is in " + step.path;
    }
    return text;
}

// byIdentity: the file is in one of the run's own places, where its identity tells it.
std::string whatIsAt(const std::string& path, const JournalContents& contents, bool byIdentity) {
    const dos::Result<dos::Entry> entry = dos::query(path);
    if (!entry) return path + " can't be looked at (" + dos::describe(entry.error()) + ")";
    if (!entry->exists()) return path + " is missing";
    const bool original = byIdentity ? holdsOriginal(contents, path) : holdsOriginalContent(contents, path);
    if (original) return path + " holds the original player data";
    return path + " holds " + std::to_string(entry->size) + " bytes that are not the original player data";
}

}  // namespace

std::string whereThingsAre(const JournalContents& contents, std::string_view playerName) {
    return playersPart(contents, playerName) + mailPart(contents);
}

// Nothing is told of a folder that can't be opened the way the recovery uses it.
std::string whatTheFilesHold(const JournalContents& contents, std::string_view playerName) {
    const TempAccess access = tempAccessOf(contents, inAnotherDirectory(contents));
    const bool usable = access == TempAccess::Change || access == TempAccess::Read;
    // The player file is judged by identity, the temporary file only with Change access; with Read
    // its content decides.
    return whatIsAt(std::string(playerName), contents, true) + ", " +
           (usable ? whatIsAt(contents.tempName, contents, access == TempAccess::Change)
                   : contents.tempName + " is not usable");
}

void tellUnfinished(const std::string& what, const JournalContents& contents, std::string_view playerName,
                    std::string_view journalName) {
    diagnose(what + ": " + whereThingsAre(contents, playerName) + "; " + std::string(journalName) +
             " is kept, and the next run finishes it");
}
