#pragma once
// Where a run's temporary player file can lie: a name makeTempName gives,
// directly in the data directory, in its "PLTMP", or in an absolute folder
// that TMP named. A journal naming anything else was written by no run.

#include <optional>
#include <string>
#include <string_view>

enum class TempFolder { DataDirectory, PlayerTemp, Absolute };

struct TempPathShape {
    TempFolder folder = TempFolder::DataDirectory;
    std::string folderPath;  // "" for the data directory, "PLTMP", or the absolute folder
    std::string name;        // "RCTPn.$$$"
};

// nullopt for a path no run makes: another file name, a relative path but
// "PLTMP"'s, a deeper one, or an absolute folder with ".", ".." or an empty
// component in it. The path is taken with slashes, as withSlashes makes it.
std::optional<TempPathShape> tempPlaceOf(std::string_view path);
