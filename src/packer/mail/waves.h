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
// files are deleted only once the run is committed. A letter to be copied
// is copied whole into the run's copy folder before its placement is
// journaled, with which file the copy is, and goes under its new number by
// a rename: whatever a power cut leaves of its bytes, an undo knows it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packer/game/mail.h"
#include "packer/game/mail_form.h"
#include "packer/journal/journal.h"
#include "packer/mail/letters_seen.h"
#include "packer/mail/plan.h"
#include "packer/mail/run_folders.h"
#include "platform/dos/dos.h"

// What the files did before the records, for the counts and the notes.
struct WaveOutcome {
    std::uint32_t held = 0;      // dropped slots' mail, deleted once the run is committed
    std::uint32_t setAside = 0;  // slots whose mail could not go where it belongs
    std::vector<std::string> notes;
    // A step failed that leaves mail under a number another player may get:
    // the run can't go on.
    std::optional<dos::Error> fatal;
};

class MailWaves {
public:
    MailWaves(const WorkPlan& plan, RunFolders& folders, Journal& journal);

    // Every planned file out of its name, on disk, and the placements journaled.
    WaveOutcome vacate();

    // The mail of oldSlot under its new number, not yet on disk. A file
    // found there, that the run did not put there, keeps it: the mail is set
    // aside instead, as is mail that can't be copied.
    MailOutcome place(std::int16_t oldSlot);

    // The placed files, their entries and the new player file on disk together.
    dos::Status makeDurable(dos::File& players);

    // Each letter placed so far, as the run left it.
    const std::vector<LeftLetter>& left() const { return left_; }

private:
    // What was read of one letter to place, in the plan's order, until its
    // line is written. A renamed letter's content stays its own, so it is
    // known by its device and inode; a copy by its size and checksum, and
    // once made by which file it is and where.
    struct Reading {
        const PlannedMail* mail = nullptr;
        FileCheck source;
        std::uint64_t placedSize = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint32_t placedChecksum = 0;
        // Renamed where it moves in one rename, Placed where it is copied (or
        // renamed) from its held file, Held while it is still to be read
        // there, Folder where it has no line.
        StepKind kind = StepKind::Placed;
        bool byRename = false;
        std::uint64_t birth = 0;
        std::string copyPath{};
    };
    // The plan walked once: a reading for each moving letter, and the
    // planned files (by their place in the plan) that leave their names.
    struct FirstLook {
        std::vector<Reading> readings;
        std::vector<std::uint32_t> leaving;
    };

    FirstLook readInPlace() const;
    void readWhereItLies(Reading& reading) const;
    static void takeForm(Reading& reading, const MailForm& form);
    void vacateAll(const std::vector<std::uint32_t>& leaving, WaveOutcome& wave);
    void readHeld(std::vector<Reading>& readings, WaveOutcome& wave);
    void makeCopies(std::vector<Reading>& readings, WaveOutcome& wave);
    dos::Status makeCopy(const std::string& held, const std::string& copy, Reading& reading, dos::GroupSync& copies);
    void journalPlacements(const std::vector<Reading>& readings, WaveOutcome& wave);
    MailOutcome placeByOneRename(const FileStep& step);
    MailOutcome placeCopy(const FileStep& step, const std::string& held);
    dos::Status leaveRenamedFromHeld(const FileStep& step);
    void keep(const std::string& held, const std::string& why, MailOutcome& outcome);
    void setAside(const std::string& name, const std::string& why, MailOutcome& outcome);

    const WorkPlan& plan_;
    RunFolders& folders_;
    Journal& journal_;
    dos::GroupSync group_;
    // The placements as journaled, in the order of their old slots, and
    // each one's old slot; the record loop takes them in turn.
    StepRange placements_;
    std::vector<std::int16_t> placedSlots_;
    std::size_t nextPlacement_ = 0;
    std::vector<LeftLetter> left_;
};
