#pragma once
// Whether a mail file is already in the form the text copy writes (CR LF
// line ends, no stray CR, no 1Ah): then the copy would give the same bytes,
// and a rename moves it. Both contents are told by size and checksum, so a
// recovery knows the file it finds under either number.

#include <cstdint>

#include "packer/base/checksum.h"
#include "platform/dos/dos.h"

// Far above any letter the game writes: a larger mail file is set aside
// unread, so it can't keep a run reading for hours.
inline constexpr std::uint64_t kLargestLetter = std::uint64_t{16} << 20;

struct MailForm {
    FileCheck source;  // the file as it is
    FileCheck placed;  // what the text copy makes of it
    bool inForm = false;
};

// Reads the rest of file, open untranslated; one that turns out larger than
// kLargestLetter fails (EFBIG) as soon as that is read.
dos::Result<MailForm> lookAtMail(dos::File& file);

// The same for the file at path.
dos::Result<MailForm> lookAtMail(std::string_view path);
