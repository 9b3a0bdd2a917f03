/*
 * Builds the one-line account of a completed run and holds it until it is written to standard
 * error. keepSummary formats the text at once, so later changes to the RunSummary don't reach it,
 * and a second call replaces the first line. writeSummary prints the held line and empties the
 * store, so calling it again prints nothing.
 */
#include "packer/report/summary.h"

#include <cstdio>
#include <string_view>

#include "packer/base/shown_text.h"

namespace {

std::optional<std::string>& kept() {
    static std::optional<std::string> line;
    return line;
}

// "1 record", "2 records".
std::string counted(std::int64_t count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string playerFilePath(const std::string& directory) {
    if (directory.empty()) return "PLAYER.DAT";
    // "/srv/game" and "/srv/game/" both give "/srv/game/PLAYER.DAT".
    return directory + (directory.ends_with('/') ? "" : "/") + "PLAYER.DAT";
}

std::string marriagePart(const RunSummary& summary) {
    // An unknown slot shows as "?": a married slot 8 with no new number reads "8 -> ?".
    const auto slot = [](const std::optional<std::int32_t>& number) {
        return number ? std::to_string(*number) : std::string("?");
    };
    const std::string change = slot(summary.marriedSlot) + " -> " + slot(summary.newMarriedSlot);
    switch (summary.marriage) {
    case RunSummary::Marriage::None: return "";
    case RunSummary::Marriage::Saved: return "; MARRAGE.DAT " + change;
    case RunSummary::Marriage::NotSaved: return "; MARRAGE.DAT " + change + " not saved, left as it was";
    case RunSummary::Marriage::NoNumber: return "; MARRAGE.DAT holds no number, left as it was";
    case RunSummary::Marriage::Unreadable: return "; MARRAGE.DAT unreadable, left as it was";
    }
    return "";
}

}  // namespace

std::string summaryLine(const RunSummary& summary) {
    std::string line = "dvpack: " + playerFilePath(summary.directory) + ": " + counted(summary.records, "record", "records") + ", " +
                       std::to_string(summary.kept) + " kept, " + std::to_string(summary.records - summary.kept) +
                       " dropped; " + counted(summary.mailMoved, "mail file", "mail files") + " moved, " +
                       std::to_string(summary.mailDeleted) + " deleted, " + std::to_string(summary.mailSetAside) +
                       " set aside";
    line += marriagePart(summary);
    if (summary.tempFileLeft) line += "; " + *summary.tempFileLeft + " left with the old player data";
    return line + "\n";
}

void keepSummary(const RunSummary& summary) { kept() = summaryLine(summary); }

void writeSummary() {
    if (!kept()) return;
    const std::string_view line = *kept();
    // summaryLine ends its text with a newline, so the size less one can't wrap; shownLine gets
    // the line without it.
    std::fputs(shownLine(line.substr(0, line.size() - 1)).c_str(), stderr);
    std::fflush(stderr);
    kept().reset();
}
