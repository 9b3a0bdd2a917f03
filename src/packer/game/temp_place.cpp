#include "packer/game/temp_place.h"

#include <algorithm>

#include "packer/base/names.h"
#include "packer/game/leftovers.h"
#include "platform/dos/dos.h"

namespace {

// "/a" or "/a/b": no component empty, "." or "..", no slash at the end.
bool isPlainAbsoluteFolder(std::string_view folder) {
    if (folder.size() < 2 || folder[0] != '/') return false;
    for (std::size_t start = 1; start <= folder.size();) {
        const std::size_t end = std::min(folder.find('/', start), folder.size());
        const std::string_view part = folder.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::optional<TempPathShape> tempPlaceOf(std::string_view path) {
    const std::size_t cut = path.rfind('/');
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (tempNumber(name, kTempPrefix) < 0) return std::nullopt;
    if (cut == std::string_view::npos) return TempPathShape{TempFolder::DataDirectory, "", std::string(name)};
    const std::string_view folder = path.substr(0, cut);
    if (dos::sameName(folder, kTempDirectory)) {
        return TempPathShape{TempFolder::PlayerTemp, kTempDirectory, std::string(name)};
    }
    if (cut == 0) return TempPathShape{TempFolder::Absolute, "/", std::string(name)};
    if (!isPlainAbsoluteFolder(folder)) return std::nullopt;
    return TempPathShape{TempFolder::Absolute, std::string(folder), std::string(name)};
}
