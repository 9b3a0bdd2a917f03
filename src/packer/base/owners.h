#pragma once
// New files keep their old files' owner, group and mode, so a nightly run
// as root leaves the game able to write its own files. Each is called once,
// on the new file, before it is put on disk and in place.

#include "platform/dos/dos.h"

// made takes over the owner, group and mode of predecessor, the file it
// replaces, open.
dos::Status keepOwnership(dos::File& made, const dos::File& predecessor);
// The same from a queried entry; one that is no plain file, or missing,
// counts as no predecessor.
dos::Status keepOwnership(dos::File& made, const dos::Entry& predecessor);
// For a file that replaces none: the data directory's owner and group.
dos::Status ownLikeDataDirectory(dos::File& made);
