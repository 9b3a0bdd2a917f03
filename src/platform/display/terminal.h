#pragma once
// The emulated page shown live in the terminal the program runs in.

#include <memory>

#include "platform/display/capabilities.h"
#include "platform/display/fd.h"
#include "platform/display/signal_keys.h"
#include "platform/pc/display.h"

namespace display {

// Null when the terminal cannot be opened.
std::unique_ptr<pc::Display> makeTerminalDisplay(pc::Machine& machine, Capabilities caps, SignalKeys keys = SignalKeys{});
// On the terminal open on `tty`, which need not be the process's own.
std::unique_ptr<pc::Display> makeTerminalDisplay(pc::Machine& machine, Capabilities caps, UniqueFd tty,
                                                SignalKeys keys = SignalKeys{});

}  // namespace display
