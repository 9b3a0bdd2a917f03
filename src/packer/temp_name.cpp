/*
 * Finds an unused path by trying numbered names in one directory after another, and hands it back
 * without creating the file. The first directory with a free name wins; one where a lookup fails
 * is given up for the next.
 */
#include "packer/temp_name.h"

#include <cstdint>
#include <vector>

#include "platform/dos/dos.h"

namespace {

constexpr std::uint32_t kLastNumber = 65534;

// A directory text ending in a separator or a drive's colon takes the name as it is.
std::string pathStart(const std::string& directory) {
    // Left empty, the path is a bare name, which falls in the current directory; a separator added
    // here would point it at the root.
    if (directory.empty()) return directory;
    const char last = directory.back();
    if (last == '/' || last == '\\' || last == ':') return directory;
    return directory + '\\';
}

std::optional<std::string> freeNameIn(const std::string& directory, std::string_view prefix) {
    const std::string start = pathStart(directory) + std::string(prefix);
    // With directory C:\TEMP and prefix PL, the first path tried is C:\TEMP\PL0.$$$, then
    // C:\TEMP\PL1.$$$.
    for (std::uint32_t n = 0; n <= kLastNumber; ++n) {
        std::string path = start + std::to_string(n) + ".$$$";
        const dos::Result<dos::Entry> entry = dos::query(path);
        if (!entry) return std::nullopt;
        if (!entry->exists()) return path;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> makeTempName(std::string_view directory, std::string_view prefix) {
    std::vector<std::string> candidates;
    if (std::optional<std::string> tmp = dos::getEnv("TMP")) candidates.push_back(std::move(*tmp));
    candidates.emplace_back(directory);
    candidates.emplace_back();
    for (const std::string& candidate : candidates) {
        if (std::optional<std::string> path = freeNameIn(candidate, prefix)) return path;
    }
    return std::nullopt;
}
