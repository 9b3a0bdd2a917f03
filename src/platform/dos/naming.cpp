/*
 * Compares and respells names by the case of their ASCII letters, and reads the environment. Only
 * the last component of a path counts for the case style, whether slash or backslash comes before
 * it.
 */
#include "platform/dos/naming.h"

#include <cstdlib>

#include "platform/dos/path.h"

namespace dos {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string_view lastComponent(std::string_view path) {
    std::size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1])) --start;
    return path.substr(start);
}

// A name without letters, such as "123", or an empty one shows no style and gives false.
bool isLowerCaseStyle(std::string_view name) {
    bool anyLetter = false;
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z') return false;
        if (c >= 'a' && c <= 'z') anyLetter = true;
    }
    return anyLetter;
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) { return detail::foldCase(a) == detail::foldCase(b); }

std::string inCaseStyleOf(std::string_view name, std::string_view reference) {
    std::string styled(name);
    if (!isLowerCaseStyle(lastComponent(reference))) return styled;
    // Directories in name keep their case: with reference "data/player.dat", "SAVE\GAME.DAT" has
    // start 13 - 8 = 5 and becomes "SAVE\game.dat".
    const std::size_t start = styled.size() - lastComponent(styled).size();
    for (std::size_t i = start; i < styled.size(); ++i) {
        if (styled[i] >= 'A' && styled[i] <= 'Z') styled[i] = static_cast<char>(styled[i] - 'A' + 'a');
    }
    return styled;
}

std::optional<std::string> getEnv(const char* name) {
    // Linux's variable names are case-sensitive, where DOS keeps them in
    // upper case: callers ask for the upper-case name.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    // A copy, as a later change to the environment may overwrite what getenv points to.
    return std::string(value);
}

}  // namespace dos
