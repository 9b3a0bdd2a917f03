#pragma once
// A failure's error line as plain text, for what is read outside the screen:
// the help, and a check's list of what a run would report.

#include <cstdint>
#include <string>

#include "packer/base/failures.h"

// A markup text as the screen shows it, without its colour codes.
std::string plainText(const char* markup);

// The error number as the screen prints it: "0010", "-050".
std::string printedNumber(std::int16_t number);

// "ERROR #0010: Unable to open Player Data File (PLAYER.DAT) for reading...",
// the screen's line without its square.
std::string errorLineText(const FailureRow& row);
