#pragma once
// The bytes the terminal display sends over a whole run, each part at the
// time of its frame, rebuilt from the recorded frames through the display's
// own writer: the modes switched on with the first frame, each frame's
// changes, and at exit the modes undone, then the page's rows and what the
// program wrote on standard error, as the terminal shows them after it.

#include <string>
#include <vector>

#include "platform/display/capabilities.h"
#include "platform/display/writer.h"
#include "recording_reader.h"

namespace pictures {

struct Output {
    pc::Nanos at = 0;
    std::string bytes;
};

struct Session {
    std::vector<Output> frames;  // one for each recorded frame; empty bytes where nothing changed
    Output exit;
};

Session terminalSession(const std::vector<Frame>& frames, const display::Capabilities& caps,
                        display::TerminalSize size, const std::string& standardError);

}  // namespace pictures
