#pragma once
// The packing run as one object: its steps forward in run.cpp, what comes
// after the commit and every way it stops in run_end.cpp.

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "console/screen.h"
#include "packer/base/checksum.h"
#include "packer/base/diagnostics.h"
#include "packer/base/failures.h"
#include "packer/base/interruption.h"
#include "packer/base/names.h"
#include "packer/base/owners.h"
#include "packer/base/run_leases.h"
#include "packer/game/examined_player.h"
#include "packer/game/marriage.h"
#include "packer/game/temp_name.h"
#include "packer/journal/journal.h"
#include "packer/mail/compact.h"
#include "packer/mail/plan.h"
#include "packer/mail/run_folders.h"
#include "packer/recovery/backup.h"
#include "packer/recovery/held_files.h"
#include "packer/recovery/marriage_update.h"
#include "packer/recovery/roll_back.h"
#include "packer/report/report.h"
#include "packer/report/status_window.h"
#include "packer/report/summary.h"
#include "packer/run.h"
#include "platform/dos/dos.h"
#include "window/window.h"

// A start line below the end line hides the cursor. It comes back in a fixed
// shape, whatever shape it had before the run.
inline constexpr std::uint8_t kHiddenStart = 3, kHiddenEnd = 0;
inline constexpr std::uint8_t kShownStart = 7, kShownEnd = 8;

// The failure, once the operator has been told why.
inline Failure diagnosed(Failure failure, const dos::Error& why) {
    diagnose(why);
    return failure;
}

class PackingRun {
public:
    explicit PackingRun(const RunOptions& options);
    int perform();

private:
    std::optional<Failure> testPlayerFile();
    std::optional<Failure> checkMail();
    std::optional<Failure> moveAside();
    std::optional<Failure> leaseOriginal();
    std::optional<Failure> leasesKept();
    std::optional<Failure> nameAside();
    dos::Status nameTempFile();
    dos::Status renameTempFile();
    std::optional<Failure> openPlayerStreams();
    std::optional<std::int32_t> marriageToSave() const;
    bool numberStays() const;
    std::optional<JournaledMarriage> journaledMarriage() const;
    std::optional<Failure> checkCopied();
    std::optional<Failure> announceBackup();
    std::optional<Failure> commit();
    std::optional<Failure> putPackedInPlace();
    void saveMarriage();
    void dropHeldMail();
    void removeTempFile();
    void keepOpenedOriginal();
    void keepOriginal();
    void writeNote();
    void removeJournal();
    RunSummary summary() const;
    void cleanUp();
    void finish();

    // Failures before the window opened leave screen and cursor as they were
    // but for the error line; later ones take the window off first.
    int stopBeforeWindow(Failure failure);
    int stop(Failure failure);
    // Failures once the player file was moved aside put everything back first.
    int rollBack(Failure failure);
    // Stopped by a signal: everything put back, without an error line.
    int stopBySignal();
    void takeWindowOff();
    void report(Failure failure);

    RunOptions options_;
    std::unique_ptr<char[]> titleBlock_;
    TextWindow window_;
    std::uint8_t startColumn_;
    std::uint8_t startRow_;
    std::time_t started_;
    std::string playerName_ = kPlayerFile;  // as spelt in the directory, so the new file is spelt alike
    dos::File player_;
    OriginalPlayers original_;
    std::int64_t recordCount_ = 0;
    DeletedSlots deleted_;  // as the one read before anything changed found them
    WorkPlan plan_;
    std::optional<std::string> tempName_;  // tempPlace_'s path, once it is chosen
    TempPlace tempPlace_;
    std::string packedName_;  // the new player file, beside the original until it takes its name
    dos::File temp_;                // the original, opened by its own name before the link
    dos::FileVersion tempVersion_;  // the original as the loop began to read it
    RunLeases leases_;              // released before the streams close
    Journal journal_;
    RunFolders folders_;
    MarriageFile marriage_;
    CompactResult compacted_;
    // The marriage could not be saved: the journal stays for the next run to save it.
    bool keepJournal_ = false;
    bool marriageSaved_ = false;
    bool tempFileLeft_ = false;
};
