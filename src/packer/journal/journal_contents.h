#pragma once
// What "DVPACK.JNL" tells, and the words of its lines both ways: a line read
// is applied to what the lines before it told, and what is known is written
// out again as the lines a run would have written. The first format's lines
// are still read and written as they were.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packer/base/checksum.h"
#include "packer/game/examined_player.h"
#include "packer/game/marriage.h"
#include "packer/journal/file_steps.h"
#include "platform/dos/dos.h"

// The original "PLAYER.DAT" as the run found it, and where.
struct OriginalPlayers {
    FileIdentity identity;
    std::uint32_t checksum = kCrcStart;
    dos::DirectoryId directory;
};

// A mail move as earlier versions journaled it, one file at a time: Started
// before the copy began, Done once the old file was deleted, Failed once a
// failed move was cleaned up; Undone once an undo put it back. Still read,
// for the interrupted run such a version left.
enum class MoveState { Started, Done, Failed, Undone };

struct JournaledMove {
    std::int16_t oldSlot = 0;
    std::int16_t newSlot = 0;
    MoveState state = MoveState::Started;
};

struct JournaledMarriage {
    std::optional<std::int32_t> oldSlot;  // nullopt in the first format, which had only the new one
    std::int32_t newSlot = 0;
    std::optional<MarriageStamp> stamp;
    // Since the commit line's last word: the file's CRC-32, which with the
    // stamp's size tells it unchanged in a copy of the directory.
    std::optional<std::uint32_t> checksum;
};

struct JournalContents {
    std::string tempName;
    FileIdentity original;
    // Since the second format: the original's content, and the data
    // directory the run worked in, so a copy of it is recognised.
    std::optional<std::uint32_t> originalChecksum;
    std::optional<dos::DirectoryId> directory;
    std::vector<JournaledMove> moves;  // in the order they were started
    FileSteps fileSteps;               // in the order they were journaled
    // Once the new "PLAYER.DAT" is on disk: its content (since the second
    // format) and the married player's numbers, if there is one to write.
    bool committed = false;
    std::optional<FileCheck> packed;
    std::optional<JournaledMarriage> marriage;
    // An undo took every placed file away and put every kept one back in its
    // held place: the names left are the held files' own.
    bool placementsUndone = false;
    // Since the third format: where the packed file is written beside
    // "PLAYER.DAT" until it takes that name, the original keeping its name
    // all the while; empty where a run wrote the new file under the name itself.
    std::string packedName;
    // A run with a backup keeps the state it started from in its folder:
    // the folder before the commit, then each file kept there before it is.
    std::string backupFolder;
    std::string playerBackup;
    std::string marriageBackup;
    // The folder of TMP or PLTMP that tempName lies in, as the run found it:
    // only there is the name the run's own, and only where the journal tells
    // it may a recovery change an absolute folder. Absent for the data directory.
    std::optional<dos::DirectoryId> tempFolder;

    std::optional<FileCheck> originalCheck() const;
};

// The first line, "begin ...", read into contents; false when it is none.
bool applyBeginLine(const std::vector<std::string>& words, JournalContents& contents);
// A line after the first, applied to what the lines before it told; false
// when it is no line of either format.
bool applyLine(const std::vector<std::string>& words, JournalContents& contents);

// The words of each kind of line.
std::vector<std::string> beginWords(const JournalContents& contents);
// The begin line, and "tempdir <device> <inode>" after it where the
// temporary file lies in a folder of its own: written and synced together.
std::vector<std::vector<std::string>> firstLines(const JournalContents& contents);
std::vector<std::string> commitWords(const std::optional<FileCheck>& packed,
                                     const std::optional<JournaledMarriage>& marriage);
std::vector<std::string> stepWords(const FileStep& step);
std::vector<std::string> undoneWords(const JournaledMove& move);
std::vector<std::string> placementsUndoneWords();

// What a backup line announces: the run's folder, or a file kept in it.
enum class BackupStep { Folder, Player, Marriage };
std::vector<std::string> backupWords(BackupStep step, const std::string& path);
// The field of contents that step's line fills.
std::string& backupPathOf(JournalContents& contents, BackupStep step);

// Lines that tell what contents holds, in the order a run writes them.
std::vector<std::vector<std::string>> linesOf(const JournalContents& contents);
