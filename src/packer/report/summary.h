#pragma once
// The one line a completed run leaves on standard error, after everything
// else, so a nightly job keeps a record of what it did:
// "dvpack: /srv/game/PLAYER.DAT: 12 records, 7 kept, 5 dropped; 4 mail
// files moved, 2 deleted, 0 set aside; MARRAGE.DAT 8 -> 4".

#include <cstdint>
#include <optional>
#include <string>

struct RunSummary {
    enum class Marriage {
        None,        // no marriage file: the line leaves it out
        Saved,       // marriedSlot -> newMarriedSlot
        NotSaved,    // the new number could not be written; the file keeps its old one
        NoNumber,    // the file holds no number and was left as it was
        Unreadable,  // the file could not be read and was left as it was
    };

    // The data directory's absolute path, naming the player file; empty
    // where it can't be told, leaving the bare name.
    std::string directory;
    std::int64_t records = 0;
    std::int64_t kept = 0;
    std::uint32_t mailMoved = 0;
    std::uint32_t mailDeleted = 0;
    std::uint32_t mailSetAside = 0;  // mail put aside instead of moved or deleted
    Marriage marriage = Marriage::None;
    std::optional<std::int32_t> marriedSlot;
    std::optional<std::int32_t> newMarriedSlot;
    std::optional<std::string> tempFileLeft;  // the temporary file a failure left
};

// The line, with its end.
std::string summaryLine(const RunSummary& summary);

// Kept until writeSummary puts it on standard error; a run that doesn't
// complete keeps none, so none is written.
void keepSummary(const RunSummary& summary);
void writeSummary();
