#pragma once
// DOS paths on Linux: backslash and slash both separate components, and a
// drive letter names nothing here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos::detail {

struct SplitPath {
    bool absolute = false;
    std::vector<std::string> parts;  // no empty parts
};

// nullopt for a path that begins with a drive letter ("C:\TEMP", "C:X").
std::optional<SplitPath> splitPath(std::string_view dosPath);

// dir "" is the current directory.
std::string joinPath(const std::string& dir, const std::string& name);

// DOS compares names in upper case; only ASCII letters have a case here, as
// the bytes above 127 depend on a code page Linux names don't carry.
std::string foldCase(std::string_view name);

}  // namespace dos::detail
