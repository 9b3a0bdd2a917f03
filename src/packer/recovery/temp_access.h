#pragma once
// What a recovery may do where the journal's temporary path lies: the
// journal is believed only as far as the data directory's owner could act
// anyway, and a folder outside the directory is changed only where the
// journal tells which folder it is.

#include "packer/journal/journal.h"

enum class TempAccess {
    Change,    // the data directory, its "PLTMP", or the journaled TMP folder itself
    Read,      // an absolute folder the journal does not tell, or a copied directory's
    Unusable,  // a folder that can't be opened: nothing in it is looked at or told of
    Linked,    // a link on the way: the journal is not believed
};

// What a recovery and the check say of a journal whose temporary path passes a link.
inline constexpr const char* kLinkedTempPath = "line 1: the temporary path passes a link";

// Opens the folder the way the recovery uses it, a component at a time and
// never through a link. inCopy: the data directory is not the journal's.
TempAccess tempAccessOf(const JournalContents& contents, bool inCopy);
