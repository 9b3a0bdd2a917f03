#pragma once
// The size test of "PLAYER.DAT".

#include <cstdint>
#include <optional>
#include <string>

#include "packer/base/failures.h"

// The file's size in bytes, as the end position reports it (negative when it
// could not be had). Too small to hold a record, not whole records, or more
// records than the game can number: the failure that stops the run.
std::optional<Failure> sizeProblem(std::int64_t size);

// For the operator: what is wrong with a size (0 or more) that sizeProblem
// refuses, as "237 bytes is not a whole number of 236-byte records".
std::string describeSize(std::int64_t size);
