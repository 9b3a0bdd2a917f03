/*
 * Lists the entries directly inside a directory as bare names, sorted because directory order is
 * unspecified and tests compare whole lists.
 */
#include "scratch.h"

#include <algorithm>
#include <filesystem>

namespace dostest {

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace dostest
