#pragma once
// The mail of a run, made durable in waves instead of one file at a time.
// Each moving player's letter is read where it lies first: one already in
// the text copy's form moves later in one rename, straight from its old
// name to its new one. Then every other file that must leave its name (a
// dropped slot's, a letter to be copied, and what is set aside) goes into
// the run's folders, journaled before and put on disk together, so every
// new number is free once the letters before it have moved down. Then every
// placement is journaled with the content of its files, and each letter
// placed in the record loop: renamed, or copied as text from its held file.
// The placed files go to disk together with the new player file. The held
// files are deleted only once the run is committed.

#include <cstdint>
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
    std::vector<FileStep> readInPlace(std::vector<bool>& renamed) const;
    void vacateAll(const std::vector<bool>& renamed, std::vector<MailOutcome>& outcomes);
    void journalPlacements(const std::vector<bool>& renamed, std::vector<FileStep> direct,
                           std::vector<MailOutcome>& outcomes);
    MailOutcome placeByOneRename(const FileStep& step);
    dos::Status placeByCopy(const FileStep& step, const std::string& held, bool& made);
    void keep(const std::string& held, const std::string& why, MailOutcome& outcome);
    void setAside(const std::string& name, const std::string& why, MailOutcome& outcome);

    const WorkPlan& plan_;
    RunFolders& folders_;
    Journal& journal_;
    dos::GroupSync group_;
    // The placements as journaled, in the order of their old slots: where
    // they start in the journal's steps, and each one's old slot.
    std::size_t firstPlacement_ = 0;
    std::vector<std::int16_t> placedSlots_;
    std::size_t nextPlacement_ = 0;
};
