/*
 * Splits DOS paths into components, joins them with slashes and folds names to upper case, by text
 * alone: the disk is never asked, and "." and ".." stay as parts.
 */
#include "platform/dos/path.h"

namespace dos::detail {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// "\GAME\\X.DAT" gives absolute with GAME and X.DAT; "" and "\" both give no parts, and only
// absolute tells them apart.
std::optional<SplitPath> splitPath(std::string_view dosPath) {
    if (dosPath.size() >= 2 && isLetter(dosPath[0]) && dosPath[1] == ':') return std::nullopt;
    SplitPath split;
    split.absolute = !dosPath.empty() && isSeparator(dosPath[0]);
    std::string part;
    for (char c : dosPath) {
        if (!isSeparator(c)) {
            part += c;
        } else if (!part.empty()) {
            split.parts.push_back(std::move(part));
            // A moved-from string holds an unspecified value.
            part.clear();
        }
    }
    if (!part.empty()) split.parts.push_back(std::move(part));
    return split;
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    // The root already ends in a slash: "/" and "GAME" give "/GAME".
    if (dir.back() == '/') return dir + name;
    return dir + '/' + name;
}

std::string foldCase(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

}  // namespace dos::detail
