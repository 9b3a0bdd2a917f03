#include "packer/recovery/restore_note.h"

#include <map>
#include <string_view>

#include "packer/base/names.h"

namespace {

constexpr const char* kRestoringFolder = "RESTORING";

std::string quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool inDataDirectory(const std::string& path) { return path.find('/') == std::string::npos; }

std::string leafOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Where the run left each letter it moved, by where it lies now, with the
// name it had before; an empty one is a copy the run made. A held,
// set-aside or kept letter keeps its old name in the run's folder. One
// placed under a new name is known by its content, a renamed one only while
// its old name is in no folder (a rename that failed leaves it set aside):
// the journal plans steps ahead, so their order doesn't tell.
std::map<std::string, std::string> lettersNow(const JournalContents& contents, const DiskView& disk) {
    std::map<std::string, std::string> now;
    for (const FileStep& step : contents.fileSteps) {
        const bool intoFolder = step.kind == StepKind::Held || step.kind == StepKind::SetAside || step.kind == StepKind::Kept;
        if (intoFolder && disk.exists(step.path)) now[step.path] = leafOf(step.path);
    }
    const auto inFolder = [&now](const std::string& origin) {
        for (const auto& [place, old] : now) {
            if (old == origin) return true;
        }
        return false;
    };
    for (const FileStep& step : contents.fileSteps) {
        const bool renamed = step.kind == StepKind::Renamed || (step.kind == StepKind::Placed && step.byRename);
        const bool copied = step.kind == StepKind::Placed && !step.byRename;
        if (!renamed && !copied) continue;
        if (disk.content(step.name) != (renamed ? step.source : step.placed)) continue;
        if (copied) now[step.name] = "";
        else if (!inFolder(leafOf(step.path))) now[step.name] = leafOf(step.path);
    }
    return now;
}

// The command and its options as they are, every name quoted.
std::string command(std::initializer_list<std::string_view> words) {
    std::string line;
    for (const std::string_view word : words) {
        const bool bare = line.empty() || word.starts_with('-');
        if (!line.empty()) line += ' ';
        line += bare ? std::string(word) : quoted(word);
    }
    return line + "\n";
}

std::string heading(const JournalContents& contents, const BackupPlaces& places) {
    const std::string note = contents.backupFolder + "/" + kRestoreNote;
    std::string text = "# dvpack kept here what its run changed or deleted in the data directory:\n";
    if (places.original.rfind(contents.backupFolder + "/", 0) == 0) {
        text += "#   " + places.playerName + "  the player file as the run found it\n";
    } else if (!places.original.empty()) {
        text += "#   the player file as the run found it is " + places.original + "\n";
    }
    if (!places.marriageName.empty()) text += "#   " + places.marriageName + "  the marriage file as it was\n";
    text += "#   " + std::string(kHeldFolder) + "/ and the other letters here: mail the run deleted or replaced\n";
    text += "# To put the directory back as it was, with the game stopped, run in the\n"
            "# data directory (the one holding " + std::string(kSetAsideFolder) + "):\n"
            "#   sh " + quoted(note) + "\n"
            "# It moves every file back and removes this folder; the commands follow.\n";
    text += "set -e\n";
    text += "[ -f " + quoted(note) + " ] || { echo 'run this in the data directory' >&2; exit 1; }\n";
    return text;
}

}  // namespace

std::string restoreNote(const JournalContents& contents, const BackupPlaces& places, const DiskView& disk) {
    std::string text = heading(contents, places);
    if (!places.original.empty()) text += command({"mv", "--", places.original, places.playerName});
    if (!places.marriageName.empty()) {
        text += command({"mv", "--", contents.backupFolder + "/" + places.marriageName, places.marriageName});
    }
    const std::map<std::string, std::string> now = lettersNow(contents, disk);
    const std::string restoring = contents.backupFolder + "/" + kRestoringFolder;
    // The run's letters leave the names first, so every old name is free
    // before any letter goes back to it.
    text += command({"mkdir", "--", restoring});
    for (const auto& [place, origin] : now) {
        if (!inDataDirectory(place) || place == origin) continue;
        text += origin.empty() ? command({"rm", "--", place}) : command({"mv", "--", place, restoring + "/" + origin});
    }
    for (const auto& [place, origin] : now) {
        if (origin.empty() || place == origin) continue;
        text += command({"mv", "--", inDataDirectory(place) ? restoring + "/" + origin : place, origin});
    }
    text += command({"rm", "-r", "--", contents.backupFolder});
    text += "rmdir -- " + quoted(kSetAsideFolder) + " 2>/dev/null || :\n";
    return text;
}
