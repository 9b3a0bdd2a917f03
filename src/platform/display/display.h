#pragma once
// The display backends that show the emulated PC's page, and the choice
// between them.

#include <memory>

#include "platform/display/capabilities.h"
#include "platform/display/signal_keys.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"

namespace display {

std::unique_ptr<pc::Display> makeDisplay(Kind kind, pc::Machine& machine, SignalKeys keys = SignalKeys{});

// What a program asks of its display beyond what the environment says.
struct Settings {
    // With no terminal display to watch, run on the virtual clock unless
    // DVPACK_CLOCK says otherwise: nobody waits for an animation nobody sees.
    bool virtualClockUnwatched = false;
    // Which keys typed in the terminal display are signals.
    SignalKeys signalKeys;
};

// Which clock a program runs on: the one DVPACK_CLOCK names, else the
// virtual clock where asked for when nobody watches, else the real one.
pc::ClockKind clockFor(const Settings& settings, bool clockSet, pc::ClockKind setClock, Kind kind);

// Call first thing in main. Opens descriptors 0 to 2 on /dev/null where they
// are closed, so no file the program opens becomes one of them, sets up the
// signal handling, chooses the clock, and makes the machine start the
// display the environment asks for at the first point where a screen would
// be seen.
void install(const Settings& settings = Settings{});

// Whether keys can reach the program: through the terminal display the
// environment asks for, or piped into standard input.
bool keysCanCome();

// Lets the display finish now (terminal handed back, transcript printed), as
// it otherwise does at process exit; output after this lands after it.
void finish();

}  // namespace display
