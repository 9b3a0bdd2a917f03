#pragma once
// Lines for the operator on standard error: what failed, on which file, and
// the system's reason. They are kept until the display has finished, so they
// never land on the page and always follow the transcript. Whatever bytes a
// text holds, it leaves as one line (see shown_text.h).

#include <string>
#include <vector>

#include "platform/dos/error.h"

// "dvpack: rename PLAYER.DAT to RCTP0.$$$: Invalid cross-device link"
void diagnose(const dos::Error& error);
// "dvpack: " followed by the text.
void diagnose(const std::string& text);

// "dvpack: " followed by the text, on standard error at once: for what must
// be said before the display starts, while the terminal is still the user's.
void tellNow(const std::string& text);

// Writes the lines kept so far to standard error and forgets them.
void writeDiagnostics();

// The texts kept so far, without the program's name and as they were given,
// forgotten here: for a caller that tells them itself, and shows them.
std::vector<std::string> takeDiagnostics();
