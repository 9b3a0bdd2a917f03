/*
 * Chooses a directory and a free numbered name for the temporary file, and then links, moves,
 * syncs, opens and deletes there. A TMP that is set and not empty is the sole choice; otherwise
 * the given directory is tried, then the data directory. A place with an open folder is worked on
 * through that folder, one without by its path. Choosing a name reserves nothing, so takeNextName
 * moves a place on to its next free number.
 */
#include "packer/game/temp_name.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "packer/base/diagnostics.h"
#include "packer/base/names.h"
#include "packer/game/leftovers.h"
#include "packer/game/temp_place.h"
#include "platform/dos/dos.h"

namespace {

constexpr std::uint32_t kLastNumber = 65534;
// Names taken by others between the listing and the link: a few are a race
// lost, more a folder being filled, which the run leaves alone.
constexpr std::size_t kMostLateTaken = 8;

std::string numbered(std::string_view prefix, std::uint32_t n) {
    return std::string(prefix) + std::to_string(n) + std::string(kTempSuffix);
}

// The first number at or after from that the listing didn't find.
std::optional<std::uint32_t> firstFree(const std::set<std::uint32_t>& taken, std::uint32_t from) {
    // The bound is inclusive, so 65534 can itself be given out.
    for (std::uint32_t n = from; n <= kLastNumber; ++n) {
        if (!taken.contains(n)) return n;
    }
    return std::nullopt;
}

// Every name with a number, in any case: in the data directory a name in
// another case is the same name.
std::set<std::uint32_t> takenIn(const dos::Listing& listing, std::string_view prefix) {
    std::set<std::uint32_t> taken;
    // The listing was filtered by tempNames, so tempNumber can't be -1 here and the cast keeps its
    // value.
    for (const dos::Listed& entry : listing.entries) taken.insert(static_cast<std::uint32_t>(tempNumber(entry.name, prefix)));
    return taken;
}

// The place with its first free number, from one listing; what stopped it goes into whyNot.
std::optional<TempPlace> chooseName(TempPlace place, const dos::Result<dos::Listing>& listing,
                                    std::vector<std::string>& whyNot) {
    if (!listing) {
        whyNot.push_back(dos::describe(listing.error()));
        return std::nullopt;
    }
    // Kept in the place so that takeNextName can go on from this listing without making another.
    // With 0, 1 and 3 taken, the number chosen is 2.
    place.taken = takenIn(*listing, place.prefix);
    const std::optional<std::uint32_t> number = firstFree(place.taken, 0);
    if (!number) {
        whyNot.push_back(pathIn(place.directory, numbered(place.prefix, 0)) + " to " +
                         pathIn(place.directory, numbered(place.prefix, kLastNumber)) + ": every name is taken");
        return std::nullopt;
    }
    place.number = *number;
    place.name = numbered(place.prefix, place.number);
    return place;
}

// The filter holds a view of the prefix, not a copy, so it must not outlive the text behind it.
std::function<bool(std::string_view)> tempNames(std::string_view prefix) {
    return [prefix](std::string_view name) { return tempNumber(name, prefix) >= 0; };
}

std::optional<TempPlace> inFolder(dos::Folder folder, std::string_view prefix, std::vector<std::string>& whyNot) {
    // The identity is asked of the open folder, not of its path, so it belongs to the very folder
    // the place will hold.
    const dos::Result<dos::DirectoryId> identity = dos::identifyFolder(folder);
    if (!identity) {
        whyNot.push_back(dos::describe(identity.error()));
        return std::nullopt;
    }
    const dos::Result<dos::Listing> listing = dos::listFolder(folder, tempNames(prefix));
    TempPlace place;
    place.directory = folder.path();
    // The path, the identity and the listing are all taken before this move; folder must not be
    // used after it.
    place.folder = std::move(folder);
    place.identity = *identity;
    place.prefix = std::string(prefix);
    return chooseName(std::move(place), listing, whyNot);
}

// TMP is the user's choice: where it can't be used, nothing else is.
FoundTempPlace inTmp(const std::string& tmp, std::string_view prefix) {
    const std::string cannot = "TMP=" + tmp + " is not a folder dvpack can write in";
    // A recovery believes a temporary path outside the data directory only
    // in a plain absolute folder.
    if (!tempPlaceOf(withSlashes(pathIn(tmp, numbered(prefix, 0))))) {
        diagnose(cannot + " (not a plain absolute path)");
        return {std::nullopt, Failure::CannotRename};
    }
    dos::Result<dos::Folder> folder = openTempFolder(tmp);
    // A folder that can't be opened and one that can't be changed end in the same report, so the
    // open error is turned into a status here.
    dos::Status usable = folder ? dos::mayChangeFolder(*folder) : dos::Status(folder.error());
    if (!usable) {
        diagnose(cannot + " (" + dos::describe(usable.error()) + ")");
        return {std::nullopt, Failure::CannotRename};
    }
    std::vector<std::string> whyNot;
    std::optional<TempPlace> place = inFolder(std::move(*folder), prefix, whyNot);
    for (const std::string& reason : whyNot) diagnose(reason);
    // The failure is set even when a place was found; it has a meaning only when the place is
    // empty.
    return {std::move(place), Failure::NoTempName};
}

// A PLTMP that is missing or no folder is passed over as it always was; one
// that is a link could lead anywhere, so it is passed over and said so. The
// folder is opened never through a link, whatever the look before found.
std::optional<TempPlace> inPltmp(std::string_view directory, std::string_view prefix,
                                 std::vector<std::string>& whyNot) {
    const std::string isLink = std::string(directory) + " is a symbolic link and is not used";
    const dos::Result<dos::Entry> entry = dos::query(directory);
    // The reason is only collected here: the caller still tries the data directory, and shows it
    // if that fails too.
    if (!entry) {
        whyNot.push_back(dos::describe(entry.error()));
        return std::nullopt;
    }
    // Said at once and not added to whyNot, whose reasons are dropped when the data directory
    // serves. A link then leaves at the next test, as its type is not Directory.
    if (entry->exists() && entry->type == dos::Type::Symlink) diagnose(isLink);
    if (!entry->exists() || entry->type != dos::Type::Directory) return std::nullopt;
    dos::Result<dos::Folder> folder = dos::openFolder(nullptr, directory);
    if (!folder) {
        // ELOOP here means that the name has become a link since the query above.
        if (folder.error().err == ELOOP) diagnose(isLink);
        else whyNot.push_back(dos::describe(folder.error()));
        return std::nullopt;
    }
    return inFolder(std::move(*folder), prefix, whyNot);
}

// Sets neither directory nor folder, so the place's name is relative to the data directory and
// later steps go by path.
std::optional<TempPlace> inDataDirectory(std::string_view prefix, std::vector<std::string>& whyNot) {
    TempPlace place;
    place.prefix = std::string(prefix);
    return chooseName(std::move(place), dos::listDirectory("", tempNames(prefix)), whyNot);
}

}  // namespace

// Lists where a temporary file may be, in the order findTempPlace prefers. Unlike there, a TMP
// that is set doesn't rule out the other two, so files from a run with another TMP can still be
// found.
std::vector<std::string> tempDirectories(std::string_view directory) {
    std::vector<std::string> candidates;
    // A recovery believes a journaled temporary path only in a plain absolute
    // folder: a TMP that would make any other is passed over.
    std::optional<std::string> tmp = dos::getEnv("TMP");
    // Only the form of the path is tested, with 0 as a sample number. Whether the folder exists
    // shows when it is listed.
    if (tmp && tempPlaceOf(withSlashes(pathIn(*tmp, numbered(kTempPrefix, 0))))) {
        candidates.push_back(std::move(*tmp));
    }
    candidates.emplace_back(directory);
    // The empty string is the data directory.
    candidates.emplace_back();
    return candidates;
}

// A path that starts with a slash of either kind is opened as absolute, any other as relative to
// the current folder.
dos::Result<dos::Folder> openTempFolder(const std::string& tmp) {
    if (tmp.empty() || (tmp[0] != '/' && tmp[0] != '\\')) return dos::openFolder(nullptr, tmp);
    // Backslashes are turned first so that the loop has one kind of slash to cut: "\TEMP\" becomes
    // "/TEMP", while a lone "/" stays.
    std::string path = withSlashes(tmp);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return dos::openAbsoluteFolder(path);
}

// No slash is added after one that is there, nor after a colon: "C:" and "A" give "C:A", where
// "C:/A" would be another folder. An empty directory gives the bare name.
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

// "/a/b" gives "/a", "/b" gives "/" so that the root isn't lost, and "b" gives an empty string.
std::string directoryOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return "";
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

FoundTempPlace findTempPlace(std::string_view directory, std::string_view prefix) {
    // Whatever inTmp finds is final: if it has no place, the other directories are not tried.
    if (std::optional<std::string> tmp = dos::getEnv("TMP"); tmp && !tmp->empty()) return inTmp(*tmp, prefix);
    std::vector<std::string> whyNot;
    std::optional<TempPlace> place = inPltmp(directory, prefix, whyNot);
    if (!place) place = inDataDirectory(prefix, whyNot);
    // A reason from the first directory is told only when the second gave no place either.
    if (!place) {
        for (const std::string& reason : whyNot) diagnose(reason);
    }
    return {std::move(place), Failure::NoTempName};
}

// Only the path outlives this call: the place, with any folder it holds open, ends here, and no
// file is made under the name.
std::optional<std::string> makeTempName(std::string_view directory, std::string_view prefix) {
    const FoundTempPlace found = findTempPlace(directory, prefix);
    if (!found.place) return std::nullopt;
    return found.place->path();
}

bool takeNextName(TempPlace& place) {
    // The current number is marked first, so the search can start from it and still move on: at 2
    // with 0, 1 and 3 taken, the next is 4.
    place.taken.insert(place.number);
    // Counted before the test, so the call that brings the count to 9 is refused. On false the
    // place keeps its old number and name.
    if (++place.lateTaken > kMostLateTaken) return false;
    const std::optional<std::uint32_t> number = firstFree(place.taken, place.number);
    if (!number) return false;
    place.number = *number;
    place.name = numbered(place.prefix, place.number);
    return true;
}

// The folder and the bare name go together here and in the functions below; place.path() is used
// just where no folder is open.
dos::Status linkToTemp(const TempPlace& place, const std::string& from) {
    if (!place.folder.isOpen()) return dos::linkFile(from, place.path());
    return dos::linkIntoFolder(from, place.folder, place.name);
}

dos::Status moveToTemp(const TempPlace& place, const std::string& from) {
    if (!place.folder.isOpen()) return dos::renameFile(from, place.path());
    return dos::moveIntoFolder(from, place.folder, place.name);
}

dos::Status syncTempPlace(const TempPlace& place) {
    if (!place.folder.isOpen()) return dos::syncDirectory(place.directory);
    return dos::syncFolder(place.folder);
}

dos::Status deleteTemp(const TempPlace& place) {
    if (!place.folder.isOpen()) return dos::deleteFile(place.path());
    return dos::deleteInFolder(place.folder, place.name);
}

dos::Result<dos::File> openTemp(const TempPlace& place) {
    if (!place.folder.isOpen()) return dos::openFile(place.path(), dos::OpenMode::ReadBinary);
    return dos::openInFolder(place.folder, place.name, dos::OpenMode::ReadBinary);
}

dos::Result<bool> tempExists(const TempPlace& place) {
    if (place.folder.isOpen()) return dos::existsInFolder(place.folder, place.name);
    const dos::Result<dos::Entry> entry = dos::query(place.path());
    if (!entry) return entry.error();
    return entry->exists();
}

// Has three outcomes: a place, an empty optional when the recorded folder is no longer at that
// path, and an error when that can't be learned. Prefix, number and taken names are not filled in,
// so the place is not one for takeNextName.
dos::Result<std::optional<TempPlace>> journaledTempPlace(const std::string& tempPath,
                                                        const std::optional<dos::DirectoryId>& folder) {
    TempPlace place;
    place.directory = directoryOf(tempPath);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    place.name = tempPath.substr(tempPath.find_last_of("/\\") + 1);
    // With no folder identity to compare, the place is left without an open folder and is worked
    // on by path.
    if (!folder) return std::optional<TempPlace>{std::move(place)};
    dos::Result<dos::Folder> opened = dos::openFolder(nullptr, place.directory);
    if (!opened) {
        const int err = opened.error().err;
        // These three say that no real folder is there now, which is an answer; any other error
        // leaves the question open and is passed on.
        if (err == ENOENT || err == ENOTDIR || err == ELOOP) return std::optional<TempPlace>{};
        return opened.error();
    }
    const dos::Result<dos::DirectoryId> found = dos::identifyFolder(*opened);
    if (!found) return found.error();
    // Another folder may have come to stand under the same path; the temporary file is not looked
    // for in it.
    if (*found != *folder) return std::optional<TempPlace>{};
    place.folder = std::move(*opened);
    place.identity = *found;
    return std::optional<TempPlace>{std::move(place)};
}
