#pragma once
// The mail of a run, made durable in waves instead of one file at a time.
// First every file that must leave its name (a dropped slot's, a moving
// player's, and what is set aside) goes into the run's folders, journaled
// before and put on disk together, so every new number is free. Then each
// moving player's mail is placed under its new number from its held file:
// a rename where its bytes are already in the text copy's form, else the
// text copy. The placements are journaled with the content of both files
// before any is made, and put on disk together with the new player file.
// The held files are deleted only once the run is committed.

#include <cstdint>
#include <map>
#include <vector>

#include "packer/journal.h"
#include "packer/mail.h"
#include "packer/plan.h"
#include "packer/run_folders.h"
#include "platform/dos/dos.h"

class MailWaves {
public:
    MailWaves(const WorkPlan& plan, RunFolders& folders, Journal& journal);

    // Every planned file out of its name, on disk, and the placements
    // journaled: one outcome per slot, for the counts and the notes; the
    // last one fatal where the run can't go on.
    std::vector<MailOutcome> vacate();

    // The mail of oldSlot under its new number, not yet on disk. A file
    // found there, that the run did not put there, keeps it: the mail is set
    // aside instead, as is mail that can't be copied.
    MailOutcome place(std::int16_t oldSlot);

    // The placed files, their entries and the new player file on disk together.
    dos::Status makeDurable(dos::File& players);

private:
    void vacateAll(std::vector<MailOutcome>& outcomes);
    void journalPlacements(std::vector<MailOutcome>& outcomes);
    dos::Status placeByRename(const FileStep& step, const std::string& held);
    dos::Status placeByCopy(const FileStep& step, const std::string& held, bool& made);
    void keep(const std::string& held, const std::string& why, MailOutcome& outcome);

    const WorkPlan& plan_;
    RunFolders& folders_;
    Journal& journal_;
    dos::GroupSync group_;
    // The placements journaled, by old slot, with the held file's name.
    std::map<std::int16_t, std::pair<FileStep, std::string>> placements_;
};
