/*
 * Reads the command line into a Request and makes the texts that answer it. readArguments goes
 * through the arguments once, collecting settings and operands, and returns early with an Answer
 * or a Refuse as soon as one argument decides. The help is put together from fixed blocks around
 * an exit code list built from the failure table, so that list follows the table. The code here
 * only returns values: printing, exiting and checking the directory are left to the caller.
 */
#include "packer/report/usage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <charconv>
#include <map>
#include <optional>
#include <system_error>
#include <string_view>
#include <vector>

#include "packer/base/failures.h"
#include "packer/report/failure_text.h"

namespace {

// Ends with a blank line, because the exit code list follows it directly in the help.
constexpr const char* kIntroduction =
    "Usage: dvpack [--quiet | --check] [--wait SECONDS] [--] [DIR]\n"
    "       dvpack -h | --help | --version\n"
    "\n"
    "Packs the game's player file in the data directory DIR, or the current\n"
    "directory: the live records of PLAYER.DAT are copied in their order into a\n"
    "new PLAYER.DAT and the slots of deleted players are dropped. Each moved\n"
    "player's mail file MAILn.DAT is renamed to the player's new slot number, the\n"
    "mail of dropped slots is deleted, and the slot number in MARRAGE.DAT is\n"
    "updated. A DIR that is no directory, or a second one, ends dvpack with 2\n"
    "before it touches anything; \"--\" ends the options. A completed run ends\n"
    "with one summary line on standard error, naming PLAYER.DAT by its full path:\n"
    "the records kept and dropped, the mail files moved and deleted, the marriage\n"
    "slot, and what an error left.\n"
    "\n"
    "Options:\n"
    "  --check     say what a run would do, changing nothing (see below)\n"
    "  --exit-codes=unix\n"
    "              a completed run exits 0, or 1 after error lines; the rest stay\n"
    "              (--exit-codes=dos, the default: 1 either way)\n"
    "  -h, --help  this text\n"
    "  --quiet     no summary line at the end of a run\n"
    "  --version   the program's version\n"
    "  --wait SECONDS\n"
    "              wait up to SECONDS, in all, for another dvpack run's lock and\n"
    "              for the game to close its files (0: not at all)\n"
    "Any other argument beginning with \"-\" ends dvpack before it touches anything.\n"
    "\n";

// Starts with a blank line to part it from the exit code list, which ends in a single newline.
constexpr const char* kCheck =
    "\n"
    "With --check dvpack only looks, as a run would: at an interrupted run's\n"
    "journal, leftover temporary files, PLAYER.DAT, each mail file and MARRAGE.DAT.\n"
    "It prints on standard output what a run would do (the records kept and\n"
    "dropped, each mail file to move, delete or set aside, the marriage slot's old\n"
    "and new value, every error line with its number), changes nothing, shows no\n"
    "screen, and exits with the code of the run's first error that stops it, else:\n"
    "  0    a run would complete with no error line\n"
    "  1    a run would complete, with the error lines listed (after a run, 1\n"
    "       means it completed, with or without error lines)\n"
    "While another dvpack run holds the directory it says so and exits with 10 at\n"
    "once; it never waits, with or without --wait. What only the disk can tell\n"
    "(a write, a sync or a rename failing) shows only in a run.\n";

constexpr const char* kEnvironment =
    "\n"
    "Environment:\n"
    "  TMP             directory for the temporary player file, tried before\n"
    "                  PLTMP and the current directory\n"
    "  DVPACK_CLOCK    real or virtual: virtual time ends every wait at once; the\n"
    "                  default is real in a terminal, virtual with no screen shown\n"
    "  DVPACK_DISPLAY  dump: an exact dump of the screen at exit, for tests\n"
    "\n"
    "Files in use:\n"
    "Another process with PLAYER.DAT open stops a run with error 0010, one with\n"
    "MARRAGE.DAT open with error 0100, one with a mail file the run moves or\n"
    "deletes open with error -130 (exit 13); nothing is changed, and standard\n"
    "error names the file and each process. Without --wait that happens at once.\n"
    "\n"
    "The manual page dvpack(1) says what stays on disk after each error.\n"
    "\n"
    "Report bugs to: the dvpack maintainers <dvpack@example.org>\n";

// Two blanks, the code padded to four and one more blank put the meaning after seven characters:
// code 2 gives "  2    an unknown option". The continuation lines in exitCodes and the codes in
// kCheck keep to the same column.
std::string exitCodeLine(int exitCode, const std::string& meaning) {
    char code[8];
    std::snprintf(code, sizeof code, "%-4d", exitCode);
    return "  " + std::string(code) + " " + meaning + "\n";
}

// "1" lists the errors the run goes on after; each stopping exit code its
// errors, one a line, in the table's order.
std::string exitCodes() {
    std::string goesOn;
    // The map sorts the stopping codes in rising order wherever they stand in the table, while
    // each vector keeps the table's order within its code.
    std::map<int, std::vector<std::string>> stops;
    for (const FailureRow& row : failureRows()) {
        // Exit code 0 in a row marks an error the run goes on after. Such errors are listed under
        // 1, the code a completed run returns, not under 0.
        if (row.exitCode == 0) {
            goesOn += (goesOn.empty() ? "" : ", ") + printedNumber(row.number);
        } else {
            stops[row.exitCode].push_back("error " + printedNumber(row.number) + ": " + plainText(row.message));
        }
    }
    std::string text = "Exit codes:\n";
    text += exitCodeLine(0, "--help or --version");
    text += exitCodeLine(1, "packed (also after the errors " + goesOn + " on the screen)");
    text += exitCodeLine(kUnknownOptionExitCode, "an unknown option, or no data directory: nothing was touched");
    for (const auto& [exitCode, errors] : stops) {
        // An entry comes into being only together with its first error, so front() has one to
        // give.
        text += exitCodeLine(exitCode, errors.front());
        for (std::size_t i = 1; i < errors.size(); ++i) text += "       " + errors[i] + "\n";
    }
    return text;
}

}  // namespace

int unixExitCode(int runExitCode, bool errorLinesShown) {
    // A code such as 2 or 13 passes through whatever the flag says; only 1 is split, into 1 with
    // error lines and 0 without.
    if (runExitCode != 1) return runExitCode;
    return errorLinesShown ? 1 : 0;
}

std::string versionText() {
    return std::string("dvpack ") + DVPACK_VERSION +
           "\n"
           "Copyright (C) 2026-2027 the dvpack developers\n"
           "License: MIT\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string helpText() { return kIntroduction + exitCodes() + kCheck + kEnvironment; }

// --wait's seconds, a whole number that a deadline on the monotonic clock holds.
std::optional<std::int64_t> waitSeconds(std::string_view text) {
    // The limit is inclusive: 999999999 is taken, 1000000000 refused.
    constexpr std::int64_t kMostSeconds = 999'999'999;
    std::int64_t seconds = -1;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars stops at the first character that doesn't fit, so the end is checked too: "5s" is
    // refused. Empty text, " 5" and "+5" fail to parse, "-3" parses but is negative, and "0" is a
    // valid wait.
    if (problem != std::errc{} || end != text.data() + text.size() || seconds < 0 || seconds > kMostSeconds) {
        return std::nullopt;
    }
    return seconds;
}

// Settings gather in one Request, and the last of a repeated option wins. The number of operands
// is checked only after the loop, so "a b --help" still answers with the help.
Request readArguments(int argc, const char* const* argv) {
    Request pack;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" counts as an option and is refused unless "--" came before it. An empty
        // argument is an operand.
        if (optionsEnded || !argument.starts_with('-')) {
            operands.emplace_back(argument);
            continue;
        }
        if (argument == "--wait" || argument.starts_with("--wait=")) {
            const bool joined = argument != "--wait";
            // The 7 is the length of "--wait=". The separate form takes the next argument whatever
            // it looks like, so "--wait --check" is refused for its value instead of turning the
            // check on. With nothing after it the value is empty, which is refused as well.
            const std::string_view value = joined ? argument.substr(7) : (i + 1 < argc ? argv[++i] : "");
            pack.wait = waitSeconds(value);
            // Refusing here also keeps a bad value from passing for no --wait at all, since both
            // would leave wait empty.
            if (!pack.wait) {
                return {Request::Kind::Refuse, "--wait needs a number of seconds, not \"" + std::string(value) + "\""};
            }
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--quiet") {
            pack.quiet = true;
            continue;
        }
        if (argument == "--check") {
            pack.check = true;
            continue;
        }
        if (argument == "--exit-codes=unix" || argument == "--exit-codes=dos") {
            pack.unixExitCodes = argument == "--exit-codes=unix";
            continue;
        }
        // Returns at once, so later arguments go unread: "--help --bogus" gives the help, while
        // "--bogus --help" is refused.
        if (argument == "-h" || argument == "--help") return {Request::Kind::Answer, helpText()};
        if (argument == "--version") return {Request::Kind::Answer, versionText()};
        return {Request::Kind::Refuse, "unknown option " + std::string(argument) + "; dvpack --help lists the options"};
    }
    if (operands.size() > 1) {
        // The message names the second operand, even where more follow.
        return {Request::Kind::Refuse, "one data directory only, not also " + operands[1] + "; dvpack --help says how"};
    }
    // Left empty when no operand was given, which stands for the current directory.
    if (!operands.empty()) pack.directory = operands.front();
    return pack;
}
