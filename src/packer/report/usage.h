#pragma once
// What the command line asks of the program: to pack, to say what it is, or
// nothing it knows, which it refuses before touching anything.

#include <string>

// A mistyped option must not pack for real; batch files see this code.
inline constexpr int kUnknownOptionExitCode = 2;

struct Request {
    enum class Kind { Pack, Answer, Refuse };
    Kind kind = Kind::Pack;
    // Answer: the text for standard output; Refuse: the line for standard
    // error, without the program's name.
    std::string text;
    // Pack: without the summary line at the end.
    bool quiet = false;
    // Pack: only say what a run would do, changing nothing.
    bool check = false;
};

// The first of the arguments that begins with "-", other than --quiet and
// --check, decides: -h and --help answer with the help, --version with the version,
// any other refuses. Arguments that don't begin with "-" are ignored.
Request readArguments(int argc, const char* const* argv);

// The help, its exit codes taken from the failure table.
std::string helpText();
