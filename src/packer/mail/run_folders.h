#pragma once
// Where a run puts the mail files that must leave their names: the folder
// "DVPACK.OLD" of the data directory, in it one folder per run named by the
// run's start in local time ("20261222-190412", then "-2", "-3" when that is
// taken), and in that "HELD" for the files deleted once the run is
// committed and "COPY" for the text copies made before they are placed. The game never reads them. Each folder is made when first
// needed, and every step is journaled before it is taken.

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "packer/base/names.h"
#include "packer/journal/journal.h"
#include "platform/dos/dos.h"

// "YYYYMMDD-HHMMSS" in the host's local time.
std::string runStamp(std::time_t started);

class RunFolders {
public:
    RunFolders() = default;
    // The folder name in the case style of caseReference.
    RunFolders(std::time_t started, std::string_view caseReference);

    // Many at once: count steps, each made by file(i) (Held or SetAside,
    // with the name), the folders they need made first; the steps journaled
    // before any is taken, then taken, and on disk together; the steps as
    // journaled. A file gone from its name since it was planned is passed by.
    dos::Result<StepRange> moveAllIn(std::size_t count, const std::function<FileStep(std::size_t)>& file,
                                     Journal& journal, dos::GroupSync& group);

    // A held file that can't be placed, moved into the run's folder for good;
    // on disk when it returns, with the path it went to.
    dos::Result<std::string> keepHeld(const std::string& name, Journal& journal);
    // The same for a file of the data directory that could not be renamed to
    // its new name.
    dos::Result<std::string> setAsideUnplaced(const std::string& name, Journal& journal);

    // The run's folder, made now where it isn't yet, journaled.
    dos::Status makeRunFolder(Journal& journal) { return openRunFolder(journal); }

    // The folder for the copies, made now where it isn't yet, journaled.
    dos::Status makeCopyFolder(Journal& journal);
    // Open once a copy was made.
    const dos::Folder& copyFolder() const { return copy_; }

    // The run's folder, once made.
    const std::string& runPath() const { return run_.path(); }
    // Open once a file was held.
    const dos::Folder& heldFolder() const { return held_; }
    // The held and copy folders' entries and the data directory's, on disk together.
    dos::Status commitPlacements(dos::GroupSync& group);

private:
    dos::Result<std::string> moveInto(dos::Folder& folder, StepKind kind, const std::string& name, Journal& journal);
    dos::Status openRunFolder(Journal& journal);
    dos::Status openHeldFolder(Journal& journal);

    std::string stamp_;
    std::string topName_ = kSetAsideFolder;
    dos::Folder top_;
    dos::Folder run_;
    dos::Folder held_;
    dos::Folder copy_;
};
