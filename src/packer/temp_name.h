#pragma once
// A free name for the temporary player file.

#include <optional>
#include <string>
#include <string_view>

// A path not in use: the prefix, a number from 0 to 65534 and ".$$$", in the
// directory TMP names, else in directory, else in the current directory. A
// candidate directory that can't be looked into is passed over. nullopt
// when every name of every candidate is taken.
std::optional<std::string> makeTempName(std::string_view directory, std::string_view prefix);
