#pragma once
// Where a terminal display stands with its terminal, from the signals that
// came since it last looked.

namespace display {

enum class Link {
    Shown,       // the page is on the terminal, in the display's modes
    HandedBack,  // a stop gave the terminal back; taken again in the foreground
    Detached,    // the terminal is gone, or was lost for good
};

// A hang-up detaches for good, even one that comes with a continue; a
// continue hands the terminal back until the process is in its foreground.
Link nextLink(Link now, bool hungUp, bool continued, bool foreground);

}  // namespace display
