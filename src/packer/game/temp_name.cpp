#include "packer/game/temp_name.h"

#include <algorithm>
#include <cstdint>

#include "packer/base/diagnostics.h"
#include "packer/base/names.h"
#include "packer/game/temp_place.h"
#include "platform/dos/dos.h"

namespace {

constexpr std::uint32_t kLastNumber = 65534;

std::string numbered(const std::string& start, std::uint32_t n) { return start + std::to_string(n) + std::string(kTempSuffix); }

// What stopped the directory from giving a name goes into whyNot.
std::optional<std::string> freeNameIn(const std::string& directory, std::string_view prefix,
                                      std::vector<std::string>& whyNot) {
    const std::string start = pathIn(directory, prefix);
    for (std::uint32_t n = 0; n <= kLastNumber; ++n) {
        std::string path = numbered(start, n);
        const dos::Result<dos::Entry> entry = dos::query(path);
        if (!entry) {
            whyNot.push_back(dos::describe(entry.error()));
            return std::nullopt;
        }
        if (!entry->exists()) return path;
    }
    whyNot.push_back(numbered(start, 0) + " to " + numbered(start, kLastNumber) + ": every name is taken");
    return std::nullopt;
}

}  // namespace

std::vector<std::string> tempDirectories(std::string_view directory) {
    std::vector<std::string> candidates;
    // A recovery believes a journaled temporary path only in a plain absolute
    // folder: a TMP that would make any other is passed over.
    std::optional<std::string> tmp = dos::getEnv("TMP");
    if (tmp && tempPlaceOf(withSlashes(pathIn(*tmp, kTempPrefix + ("0" + std::string(kTempSuffix)))))) {
        candidates.push_back(std::move(*tmp));
    }
    candidates.emplace_back(directory);
    candidates.emplace_back();
    return candidates;
}

std::string pathIn(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    const char last = directory.back();
    if (last == '/' || last == '\\' || last == ':') return directory + std::string(name);
    return directory + '/' + std::string(name);
}

std::string withSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::optional<std::string> makeTempName(std::string_view directory, std::string_view prefix) {
    std::vector<std::string> whyNot;
    for (const std::string& candidate : tempDirectories(directory)) {
        if (std::optional<std::string> path = freeNameIn(candidate, prefix, whyNot)) return path;
    }
    for (const std::string& reason : whyNot) diagnose(reason);
    return std::nullopt;
}

std::string directoryOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return "";
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}
