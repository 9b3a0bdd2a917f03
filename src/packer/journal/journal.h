#pragma once
// "DVPACK.JNL": what a run that changes the data directory is about to do,
// and what it did. Each line is on disk before the step it announces, each
// report of a finished step after it, so that every state a crash can leave
// is read one way only. The journal exists only while a run changes things.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packer/journal/journal_bounds.h"
#include "packer/journal/journal_contents.h"
#include "platform/dos/dos.h"

class Journal {
public:
    Journal() = default;

    // Makes the journal, named in the case style of caseReference, with its
    // first line, and puts the file and its directory entry on disk.
    // packedName is where the new player file is written beside the original;
    // tempFolder the folder of TMP or PLTMP that tempName lies in, if it does.
    static dos::Result<Journal> begin(const std::string& tempName, const std::string& packedName,
                                      const OriginalPlayers& original, std::string_view caseReference,
                                      const std::optional<dos::DirectoryId>& tempFolder = std::nullopt);
    // Goes on with the journal an interrupted run left, written afresh from
    // contents, so a last line a crash cut short is gone before any follows.
    static dos::Result<Journal> resume(const std::string& name, JournalContents contents);

    // Each line is on disk when these return. Once one fails every later one
    // fails alike: the journal no longer tells what happened, so nothing may
    // go on that a recovery would have to read from it.
    dos::Status commit(const FileCheck& packed, const std::optional<JournaledMarriage>& marriage);
    // After the move with this index in contents().moves was put back.
    dos::Status undone(std::size_t move);
    // Before the step is taken.
    dos::Status fileStep(StepKind kind, const std::string& name, const std::string& path);
    // Before any of them is taken: count lines, each made of step(i) as it
    // is written, i = 0, 1, ... in turn, then one sync; in contents() once
    // they are on disk, and given back as they stand there.
    dos::Result<StepRange> fileSteps(std::size_t count, const std::function<FileStep(std::size_t)>& step);
    dos::Result<StepRange> fileSteps(const std::vector<FileStep>& steps);
    // Room for that many more steps, so a large run's list grows once.
    void reserveSteps(std::size_t more) { contents_.fileSteps.reserve(contents_.fileSteps.size() + more); }
    // Before the backup step is taken.
    dos::Status backup(BackupStep step, const std::string& path);
    // Once every placement is undone and that is on disk.
    dos::Status placementsUndone();

    const JournalContents& contents() const { return contents_; }
    const std::optional<dos::Error>& broken() const { return broken_; }
    const std::string& name() const { return name_; }

    // Writes the journal afresh from what it holds, beside the old one and
    // then over it in one step; a journal broken by a failed line can be
    // written on after it.
    dos::Status rewrite();
    // The same, saying contents from now on: what was found on disk instead.
    dos::Status rewriteAs(JournalContents contents);

    // Closes and deletes the journal, and puts that on disk.
    dos::Status remove();

private:
    Journal(dos::File file, std::string name, JournalContents contents);
    dos::Status append(const std::vector<std::string>& words);
    // count lines, each made by line(i) as it is written, then one sync.
    dos::Status appendAll(std::size_t count, const std::function<std::vector<std::string>(std::size_t)>& line);

    dos::File file_;
    std::string name_;
    JournalContents contents_;
    std::optional<dos::Error> broken_;
};

struct FoundJournal {
    std::string name;  // as spelt in the directory
    // nullopt when not even the first line got to the disk: the run had
    // changed nothing.
    std::optional<JournalContents> contents;
    // Set, with contents nullopt, for a journal whose lines are whole but
    // name what no run makes: "line 1: ...", for a person. It is not believed.
    std::optional<std::string> refused;
};

// The journal an interrupted run left, if there is one. A last line a crash
// cut short is ignored; any other damage fails (EBADMSG), a line longer than
// any the format has too, as does a journal that can't be read. A whole first
// line naming a temporary path no run makes is refused (see tempPlaceOf). One larger
// than any run writes fails unread (EFBIG); see journal_bounds.h.
struct JournalLimits {
    std::uint64_t largest = journal_bounds::kLargestJournal;
    std::size_t longestLine = journal_bounds::kLongestLine;
};
dos::Result<std::optional<FoundJournal>> readJournal(const JournalLimits& limits = {});
