/*
 * Looks for numbered temporary files in the directories a run may use and warns of each on
 * standard error, touching none. tempNumber does double duty: it filters names while a directory
 * is listed, and then gives the number to sort by. Directories are told apart by device and inode,
 * not by path.
 */
#include "packer/game/leftovers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>

#include "packer/base/diagnostics.h"
#include "packer/base/names.h"
#include "packer/game/temp_name.h"
#include "platform/dos/dos.h"

namespace {

constexpr long kLastNumber = 65534;

// The casts matter: toupper is undefined for a negative char, which a name with bytes above 7Fh
// can hold.
bool sameLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A folder reached through a link is none of the run's: nothing in it is told of.
dos::Result<dos::Listing> listingOf(const std::string& directory, const std::function<bool(std::string_view)>& keep) {
    // An empty name means the data directory, which is listed directly and not opened as a folder
    // first.
    if (directory.empty()) return dos::listDirectory(directory, keep);
    const dos::Result<dos::Folder> folder = openTempFolder(directory);
    if (!folder) return folder.error();
    return dos::listFolder(*folder, keep);
}

}  // namespace

// With the prefix "AB", "ab12.$$$" has 8 characters, of which 2 + 4 are prefix and suffix, so the
// middle 2 give 12. "AB012.$$$" and "AB65535.$$$" both give -1.
long tempNumber(std::string_view name, std::string_view prefix) {
    // Equal length is refused too, so at least one digit is left and the substr lengths below
    // can't wrap.
    if (name.size() <= prefix.size() + kTempSuffix.size()) return -1;
    if (!sameLetters(name.substr(0, prefix.size()), prefix)) return -1;
    if (name.substr(name.size() - kTempSuffix.size()) != kTempSuffix) return -1;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - kTempSuffix.size());
    // Five digits at most keep stol within range, and a lone "0" passes where "00" doesn't, so
    // each number has one spelling.
    if (!allDigits(digits) || digits.size() > 5 || (digits.size() > 1 && digits[0] == '0')) return -1;
    const long number = std::stol(std::string(digits));
    return number <= kLastNumber ? number : -1;
}

std::vector<std::string> findLeftovers(std::string_view directory, std::string_view prefix) {
    std::vector<std::string> found;
    // TMP may name the data directory or PLTMP again.
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    for (const std::string& candidate : tempDirectories(directory)) {
        const auto isTemp = [prefix](std::string_view name) { return tempNumber(name, prefix) >= 0; };
        const dos::Result<dos::Listing> listing = listingOf(candidate, isTemp);
        // insert reports false for a directory met before, so its files are listed once, under the
        // earliest candidate's spelling.
        if (!listing || !seen.insert({listing->device, listing->inode}).second) continue;
        std::vector<std::pair<long, std::string>> numbered;
        for (const dos::Listed& entry : listing->entries) {
            const long number = tempNumber(entry.name, prefix);
            if (number >= 0 && entry.type == dos::Type::File) numbered.emplace_back(number, entry.name);
        }
        // Pairs compare by number first, so 9 comes before 10, which the names as text would not
        // give.
        std::sort(numbered.begin(), numbered.end());
        for (const auto& [number, name] : numbered) found.push_back(pathIn(candidate, name));
    }
    return found;
}

std::string leftoverWarning(const std::string& path) {
    return "warning: " + path + " may hold player data from an interrupted run; it is left as it is";
}

void warnOfLeftovers() {
    for (const std::string& path : findLeftovers(kTempDirectory, kTempPrefix)) tellNow(leftoverWarning(path));
}
