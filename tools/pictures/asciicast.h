#pragma once
// A terminal session as an asciicast (version 2): a header line, then one
// output event for each part of the session that sent anything.

#include <string>

#include "platform/display/writer.h"
#include "session.h"

namespace pictures {

// `bytes` of every part must be UTF-8, as the format's JSON text is.
std::string asciicast(const Session& session, display::TerminalSize size, const std::string& term);

}  // namespace pictures
