#pragma once
// Spelling new names, and the environment, as DOS gives them.

#include <optional>
#include <string>
#include <string_view>

namespace dos {

// The case style of a directory: name in lower case when the last component
// of reference has letters and all of them are lower case (a data directory
// copied from DOS as "player.dat"), else name as given.
std::string inCaseStyleOf(std::string_view name, std::string_view reference);

// Whether two names are one to DOS: equal but for the case of ASCII letters.
bool sameName(std::string_view a, std::string_view b);

// An environment variable; nullopt when it is unset or empty, as DOS can't
// hold an empty one.
std::optional<std::string> getEnv(const char* name);

}  // namespace dos
