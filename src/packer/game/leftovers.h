#pragma once
// Temporary player files left behind: a run interrupted between moving
// "PLAYER.DAT" aside and deleting the copy leaves the players' data there.

#include <string>
#include <string_view>
#include <vector>

// The number in a name the run could have given its temporary file (prefix,
// 0 to 65534 without leading zeros, ".$$$"), in any case; -1 for any other name.
long tempNumber(std::string_view name, std::string_view prefix);

// The paths, as makeTempName would spell them, of the plain files with such
// names in each directory of tempDirectories(directory), each directory
// once, in number order within it. A directory that can't be listed is
// passed over.
std::vector<std::string> findLeftovers(std::string_view directory, std::string_view prefix);

// "warning: <path> may hold player data from an interrupted run; it is left as it is".
std::string leftoverWarning(const std::string& path);

// Says on standard error at once, for each of the run's own leftovers, that
// it may hold player data from an interrupted run. Nothing is touched.
void warnOfLeftovers();
