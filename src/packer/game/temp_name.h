#pragma once
// A free name for the temporary player file, and the folder it is made in,
// held open for the whole run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "packer/base/failures.h"
#include "platform/dos/dos.h"

// The directories a temporary file may lie in, in the order they are
// looked at: the one TMP names when it is set and makes a path tempPlaceOf takes, then directory, then the
// current one (""). Leftovers are looked for in each.
std::vector<std::string> tempDirectories(std::string_view directory);

// A temporary folder opened never through a link: an absolute one from the
// root a component at a time, as a recovery opens it, so both find the same.
dos::Result<dos::Folder> openTempFolder(const std::string& directory);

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

// Where the temporary file is made. TMP's folder or PLTMP is opened once,
// never through a link, and every step on the name is taken through that
// descriptor, so a folder renamed or replaced meanwhile can't redirect one.
// The data directory itself is the run's locked current directory.
struct TempPlace {
    dos::Folder folder;  // not open for the data directory
    std::string directory;  // as the path names it: "" for the data directory
    std::optional<dos::DirectoryId> identity;  // the folder's, for the journal
    std::string name;
    // How a run chose the name: its number, and those the one listing
    // found taken with those found taken since.
    std::string prefix;
    std::uint32_t number = 0;
    std::set<std::uint32_t> taken;
    std::size_t lateTaken = 0;

    std::string path() const { return pathIn(directory, name); }
};

struct FoundTempPlace {
    std::optional<TempPlace> place;
    // Without a place: CannotRename for a TMP that is no folder the run may
    // write in, NoTempName when every name is taken. Diagnosed either way.
    Failure failure = Failure::NoTempName;
};

// TMP's folder when TMP is set (and nothing else), else PLTMP in directory
// when it is a folder and no link (a link is named once on standard error
// and not used), else the data directory; a PLTMP with no name free or that
// can't be read is passed over. Each folder is listed once and the first
// number no name has is chosen.
FoundTempPlace findTempPlace(std::string_view directory, std::string_view prefix);

// The path findTempPlace would choose, for a forecast; nullopt without one.
std::optional<std::string> makeTempName(std::string_view directory, std::string_view prefix);

// The current name was found taken after the listing: the next number free
// by it, at most a few times, so a folder filled meanwhile stops the run.
bool takeNextName(TempPlace& place);

// Each step on the temporary name, in its place. link and move never
// replace a name (EEXIST).
dos::Status linkToTemp(const TempPlace& place, const std::string& from);
dos::Status moveToTemp(const TempPlace& place, const std::string& from);
dos::Status syncTempPlace(const TempPlace& place);
dos::Status deleteTemp(const TempPlace& place);
dos::Result<dos::File> openTemp(const TempPlace& place);
dos::Result<bool> tempExists(const TempPlace& place);

// For a recovery, the place of the temporary file a journal names: with
// the folder's identity journaled, that folder opened by its path, never
// through a link; nullopt where it is no longer the folder the run
// journaled, as the name there is then no file of the run's.
dos::Result<std::optional<TempPlace>> journaledTempPlace(const std::string& tempPath,
                                                        const std::optional<dos::DirectoryId>& folder);
