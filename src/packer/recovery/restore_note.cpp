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

// Each letter the run moved, by where it lies now, with the name it had
// before the run; an empty one is a copy the run made.
std::map<std::string, std::string> lettersNow(const JournalContents& contents) {
    std::map<std::string, std::string> now;
    const auto take = [&now](const std::string& from) {
        const auto found = now.find(from);
        if (found == now.end()) return from;
        const std::string origin = found->second;
        now.erase(found);
        return origin;
    };
    for (const FileStep& step : contents.fileSteps) {
        switch (step.kind) {
        case StepKind::Folder: break;
        case StepKind::Held:
        case StepKind::SetAside: now[step.path] = take(step.name); break;
        case StepKind::Placed: now[step.name] = step.byRename ? take(step.path) : std::string(); break;
        case StepKind::Kept:
            now[step.path] = take(contents.backupFolder + "/" + kHeldFolder + "/" + step.name);
            break;
        case StepKind::Renamed: now[step.name] = take(step.path); break;
        }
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

std::string restoreNote(const JournalContents& contents, const BackupPlaces& places) {
    std::string text = heading(contents, places);
    if (!places.original.empty()) text += command({"mv", "--", places.original, places.playerName});
    if (!places.marriageName.empty()) {
        text += command({"mv", "--", contents.backupFolder + "/" + places.marriageName, places.marriageName});
    }
    const std::map<std::string, std::string> now = lettersNow(contents);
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
