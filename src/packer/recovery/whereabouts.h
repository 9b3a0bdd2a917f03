#pragma once
// Where a run's files are when it could not be finished or undone, for the
// operator, who learns that the next run takes it up.

#include <string>
#include <string_view>

#include "packer/journal/journal.h"

// "the original player data is in RCTP0.$$$, PLAYER.DAT holds the packed
// players, the mail of old slot 4 is in MAIL2.DAT, the old MAIL4.DAT is in
// DVPACK.OLD/<run>/HELD/MAIL4.DAT", as found on disk.
std::string whereThingsAre(const JournalContents& contents, std::string_view playerName);

// "PLAYER.DAT holds 708 bytes that are not the original player data,
// RCTP0.$$$ is missing": for a person, when no run can take it up.
std::string whatTheFilesHold(const JournalContents& contents, std::string_view playerName);

// One diagnostic: what was left unfinished, where things are, and that the
// kept journal lets the next run finish it.
void tellUnfinished(const std::string& what, const JournalContents& contents, std::string_view playerName,
                    std::string_view journalName);
