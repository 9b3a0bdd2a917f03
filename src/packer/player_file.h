#pragma once
// The size test of "PLAYER.DAT".

#include <cstdint>
#include <optional>

#include "packer/failures.h"

// The file's size in bytes, as the end position reports it (negative when it
// could not be had). Too small to hold a record, not whole records, or more
// records than the game can number: the failure that stops the run.
std::optional<Failure> sizeProblem(std::int64_t size);
