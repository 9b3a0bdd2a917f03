// Prints a coloured markup line through g_screen; the display installed here
// shows the page when the program exits.

#include "console/screen.h"
#include "platform/display/display.h"

int main() {
    display::install();
    g_screen.printMarkup("@1F@%s@19@... `2green `@light red @4E@yellow on red`%% white @1f@\n", "Done");
    return 0;
}
