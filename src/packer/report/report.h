#pragma once
// The run's two ways of telling: a progress message in the status field, and
// a numbered error line.

#include <cstdint>
#include <string>

#include "console/screen.h"
#include "packer/base/failures.h"

// Writes the markup message into the status field on row 10 of g_screen,
// wiping the one before, and holds the run for two clock ticks.
void showStatus(const char* message);

// One error line at the screen's cursor, from column 1 of the next row; the
// cursor ends at column 1 of the row after it. An empty message prints the
// short form, the word and the number only.
void showError(TextScreen& screen, const char* message, std::int16_t number);

// The same line with plain text after the message, shown as it is: an at
// sign or a backtick in it (as a path may hold) is no code.
void showError(TextScreen& screen, const char* message, const std::string& plain, std::int16_t number);

// How many error lines the process has shown, on any screen.
int errorLinesShown();

// The failure's error line on g_screen; its exit code.
int showFailure(Failure failure);
