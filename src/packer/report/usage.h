#pragma once
// What the command line asks of the program: to pack, to say what it is, or
// nothing it knows, which it refuses before touching anything.

#include <cstdint>
#include <optional>
#include <string>

// A mistyped option, or a data directory that isn't one, must not pack for
// real; batch files see this code.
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
    // Pack: a completed run exits 0 without error lines and 1 with them,
    // instead of 1 either way.
    bool unixExitCodes = false;
    // Pack: the data directory as given; none for the current one.
    std::optional<std::string> directory = std::nullopt;
    // Pack: --wait's seconds for the lock and for files in use; none without it.
    std::optional<std::int64_t> wait = std::nullopt;
};

// The first of the arguments that begins with "-", other than --quiet,
// --check, --exit-codes and --wait with its seconds (--wait N or --wait=N),
// decides: -h and --help answer with the help, --version with the version,
// any other refuses. One argument that doesn't begin with "-", or any after
// "--", is the data directory; a second one refuses.
Request readArguments(int argc, const char* const* argv);

// The exit code --exit-codes=unix makes of a run's: a completed run's 1
// tells whether it showed error lines; every other code stays.
int unixExitCode(int runExitCode, bool errorLinesShown);

// "dvpack VERSION", then the copyright and the licence.
std::string versionText();

// The help, its exit codes taken from the failure table.
std::string helpText();
