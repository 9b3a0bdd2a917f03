#pragma once
// What the program says of itself when asked, instead of packing.

#include <optional>
#include <string>

// The text for -h, --help or --version, the first of them among the
// arguments; nullopt when none of them is there: every other argument is
// ignored.
std::optional<std::string> requestedInformation(int argc, const char* const* argv);
