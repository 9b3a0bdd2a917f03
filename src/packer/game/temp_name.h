#pragma once
// A free name for the temporary player file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The directories the file may go to, in the order they are tried: the one
// TMP names when it is set and makes a path tempPlaceOf takes, then
// directory, then the current one ("").
std::vector<std::string> tempDirectories(std::string_view directory);

// name in directory, with a slash between them unless the directory text is
// empty or ends in a slash, a backslash or a drive's colon. The DOS layer
// takes either separator; the slash is what a user of this system reads.
std::string pathIn(const std::string& directory, std::string_view name);

// path with each backslash a slash, as pathIn builds it: a journal written
// when pathIn used backslashes still names the same file, compared and shown
// as a path of today's runs.
std::string withSlashes(std::string path);

// The directory part of a DOS path, as pathIn took it; "" for a bare name.
std::string directoryOf(const std::string& path);

// A path not in use: the prefix, a number from 0 to 65534 and ".$$$", in the
// first of tempDirectories that has one. A directory that can't be looked
// into is passed over. nullopt when every name of every candidate is taken,
// with a diagnostic for each directory saying why it had none.
std::optional<std::string> makeTempName(std::string_view directory, std::string_view prefix);
