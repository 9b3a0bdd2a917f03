#pragma once
// Names DOS could not have had: the run changes only plain files found in
// one spelling.

#include <string_view>

#include "platform/dos/dos.h"

// Fails for a name found in two spellings, for a symbolic link, which
// could lead out of the data directory, and for a FIFO, a socket or a
// device, which are no files a game keeps.
dos::Status plainFile(const dos::Entry& entry, std::string_view name);

// What the query of name found, as the reason it can't be opened: its
// error, a missing file (ENOENT), or what plainFile says.
dos::Status existingPlainFile(const dos::Result<dos::Entry>& entry, std::string_view name);
