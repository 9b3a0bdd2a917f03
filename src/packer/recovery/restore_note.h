#pragma once
// "RESTORE.TXT" in a backup's folder: what lies there, and the shell
// commands that put the data directory back as the run found it.

#include <functional>
#include <optional>
#include <string>

#include "packer/base/checksum.h"
#include "packer/journal/journal_contents.h"

struct BackupPlaces {
    std::string playerName;    // as spelt in the data directory
    std::string original;      // where the original player file lies now; empty when nowhere
    std::string marriageName;  // the old marriage file's name in the folder; empty when none was kept
};

// What is on disk at a path relative to the data directory: whether
// anything is there, and a file's content.
struct DiskView {
    std::function<bool(const std::string& path)> exists;
    std::function<std::optional<FileCheck>(const std::string& path)> content;
};

// The note for the committed run contents tells, each letter found by its
// journaled steps where it lies now.
std::string restoreNote(const JournalContents& contents, const BackupPlaces& places, const DiskView& disk);
