// -h, --help and --version answer instead of packing, --quiet packs
// without the summary, --check only says what a run would do, any other argument beginning with "-" is refused,
// and one other argument names the data directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "packer/base/failures.h"
#include "packer/report/usage.h"

namespace {

// Checks how a command line becomes a Request, and that the help, the version text and the manual
// page agree with the program. requestFor puts a program name in front, as main would get it, and
// hands the list to readArguments; the tests then compare the fields of the result. The later
// tests take the help and the manual page apart as text and look for the exit codes of
// failureRows() in them, so a new code in that table fails here until both list it.
Request requestFor(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "dvpack");
    return readArguments(static_cast<int>(arguments.size()), arguments.data());
}

TEST(Usage, WaitTakesWholeSeconds) {
    struct Case {
        std::vector<const char*> arguments;
        std::optional<std::int64_t> wait;  // nullopt: refused
    };
    // The value follows as the next argument or after "=", and is digits only, from 0 to
    // 999999999; one more is refused. What follows a bare --wait is always taken as its value, so
    // --help there is a bad number and not a call for help.
    const Case cases[] = {
        {{"--wait", "30"}, 30},
        {{"--wait=0"}, 0},
        {{"--quiet", "--wait", "5", "--check"}, 5},
        {{"--wait", "999999999"}, 999999999},
        {{"--wait"}, std::nullopt},
        {{"--wait="}, std::nullopt},
        {{"--wait", "-1"}, std::nullopt},
        {{"--wait", "1000000000"}, std::nullopt},
        {{"--wait", "5s"}, std::nullopt},
        {{"--wait", "+5"}, std::nullopt},
        {{"--wait", "--help"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const Request request = requestFor(c.arguments);
        // The size test keeps a case with one argument from reading past the end of its list.
        const std::string shown = std::string(c.arguments.front()) + " " + (c.arguments.size() > 1 ? c.arguments[1] : "");
        // Tests whether a wait is expected, not its value: the 0 of --wait=0 still counts as set
        // and must pack.
        EXPECT_EQ(request.kind, c.wait ? Request::Kind::Pack : Request::Kind::Refuse) << shown;
        if (c.wait) {
            EXPECT_EQ(request.wait, c.wait) << shown;
        }
    }
    // No option and a wait of 0 seconds stay distinct: nullopt here, 0 above.
    EXPECT_EQ(requestFor({"--quiet"}).wait, std::nullopt) << "no wait without the option";
}

// Arguments count from left to right, and the first help, version or unknown option settles the
// answer: "--help --chek" shows the help, "--chek --help" is refused. --quiet and --check settle
// nothing, so a later --help or unknown option still wins over them.
TEST(Usage, TheFirstOptionDecides) {
    enum class Answer { Pack, QuietPack, Check, Help, Version, Refused };
    struct Case {
        std::vector<const char*> arguments;
        Answer answer;
        std::string refused;  // the argument the refusal names
    };
    // Options match whole and by exact case, so "-help", "--helpme" and "--QUIET" are unknown. An
    // operand in front does not end the search for options, and repeating --quiet or --check
    // changes nothing.
    const Case cases[] = {
        {{}, Answer::Pack, ""},
        {{"-h"}, Answer::Help, ""},
        {{"--help"}, Answer::Help, ""},
        {{"--version"}, Answer::Version, ""},
        {{"anything", "--help"}, Answer::Help, ""},
        {{"--version", "-h"}, Answer::Version, ""},
        {{"--help", "--chek"}, Answer::Help, ""},
        {{"--chek", "--help"}, Answer::Refused, "--chek"},
        {{"ignored", "--dry-run"}, Answer::Refused, "--dry-run"},
        {{"-H"}, Answer::Refused, "-H"},
        {{"-help"}, Answer::Refused, "-help"},
        {{"--helpme"}, Answer::Refused, "--helpme"},
        {{"--version=2"}, Answer::Refused, "--version=2"},
        {{"-v"}, Answer::Refused, "-v"},
        {{"-"}, Answer::Refused, "-"},
        {{"--quiet"}, Answer::QuietPack, ""},
        {{"game", "--quiet"}, Answer::QuietPack, ""},
        {{"--quiet", "--quiet"}, Answer::QuietPack, ""},
        {{"--quiet", "--help"}, Answer::Help, ""},
        {{"--quiet", "--chek"}, Answer::Refused, "--chek"},
        {{"--chek", "--quiet"}, Answer::Refused, "--chek"},
        {{"-q"}, Answer::Refused, "-q"},
        {{"--QUIET"}, Answer::Refused, "--QUIET"},
        {{"--quiet=yes"}, Answer::Refused, "--quiet=yes"},
        {{"--check"}, Answer::Check, ""},
        {{"game", "--check", "--check"}, Answer::Check, ""},
        {{"--check", "--help"}, Answer::Help, ""},
        {{"--check", "--chek"}, Answer::Refused, "--chek"},
        {{"--CHECK"}, Answer::Refused, "--CHECK"},
        {{"--check=yes"}, Answer::Refused, "--check=yes"},
        {{"-c"}, Answer::Refused, "-c"},
        {{"--exit-codes"}, Answer::Refused, "--exit-codes"},
        {{"--exit-codes=UNIX"}, Answer::Refused, "--exit-codes=UNIX"},
        {{"--exit-codes=unix", "--exit-codes=bsd"}, Answer::Refused, "--exit-codes=bsd"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* a : c.arguments) shown += std::string("'") + a + "' ";
        const Request request = requestFor(c.arguments);
        switch (c.answer) {
        case Answer::Pack:
        case Answer::QuietPack:
        case Answer::Check:
            // These three answers share the kind Pack and differ only in two flags; both are
            // compared, so a flag set by the wrong option shows up too.
            EXPECT_EQ(request.kind, Request::Kind::Pack) << shown;
            EXPECT_EQ(request.quiet, c.answer == Answer::QuietPack) << shown;
            EXPECT_EQ(request.check, c.answer == Answer::Check) << shown;
            break;
        case Answer::Help:
            EXPECT_EQ(request.kind, Request::Kind::Answer) << shown;
            EXPECT_EQ(request.text, helpText()) << shown;
            break;
        case Answer::Version:
            EXPECT_EQ(request.kind, Request::Kind::Answer) << shown;
            EXPECT_EQ(request.text, versionText()) << shown;
            EXPECT_TRUE(request.text.starts_with(std::string("dvpack ") + DVPACK_VERSION + "\n")) << shown;
            break;
        case Answer::Refused:
            EXPECT_EQ(request.kind, Request::Kind::Refuse) << shown;
            // The refusal quotes the argument whole, with any "=value" part, and names the one
            // that was refused, not the first on the line: "--exit-codes=bsd" after a valid
            // "--exit-codes=unix".
            EXPECT_EQ(request.text, "unknown option " + c.refused + "; dvpack --help lists the options") << shown;
            break;
        }
    }
}

// One operand names the data directory, whatever it looks like; "--" ends
// the options; a second operand refuses, even one that looks like a DOS switch.
TEST(Usage, OneOperandIsTheDataDirectory) {
    constexpr bool kRefused = true;
    struct Case {
        std::vector<const char*> arguments;
        bool refused;
        // nullopt means no operand was given; an empty operand is still one and comes back as an
        // empty string.
        std::optional<std::string> directory;
        bool check;
    };
    // After "--" everything is an operand, so "--check" there names a directory and sets no flag,
    // while a --check before it still holds. In the list "--", "a", "--" the last one is therefore
    // a second operand, and the run is refused.
    const Case cases[] = {
        {{}, false, std::nullopt, false},
        {{"/srv/game"}, false, "/srv/game", false},
        {{"../game"}, false, "../game", false},
        {{"/Q"}, false, "/Q", false},
        {{""}, false, "", false},
        {{"--check", "game"}, false, "game", true},
        {{"game", "--check"}, false, "game", true},
        {{"--", "-game"}, false, "-game", false},
        {{"--", "--check"}, false, "--check", false},
        {{"--check", "--", "--help"}, false, "--help", true},
        {{"--", "a", "--"}, kRefused, std::nullopt, false},
        {{"game", "/Q"}, kRefused, std::nullopt, false},
        {{"PLAYER.DAT", "/?", ""}, kRefused, std::nullopt, false},
        {{"a", "--quiet", "b"}, kRefused, std::nullopt, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The quotes make an empty argument visible in a failure message.
        for (const char* a : c.arguments) shown += std::string("'") + a + "' ";
        const Request request = requestFor(c.arguments);
        if (c.refused) {
            EXPECT_EQ(request.kind, Request::Kind::Refuse) << shown;
            EXPECT_TRUE(request.text.starts_with("one data directory only, not also ")) << shown << request.text;
            // A refused request is checked for its kind and text only; the directory and check
            // columns of those rows are never compared.
            continue;
        }
        EXPECT_EQ(request.kind, Request::Kind::Pack) << shown;
        EXPECT_EQ(request.directory, c.directory) << shown;
        EXPECT_EQ(request.check, c.check) << shown;
    }
}

TEST(Usage, UnixExitCodesChangeOnlyACompletedRunsOne) {
    struct Case {
        std::vector<const char*> arguments;
        bool unixCodes;
    };
    // The last --exit-codes wins: dos followed by unix gives the Unix codes. Without the option
    // they are off.
    for (const Case& c : {Case{{}, false}, Case{{"--exit-codes=unix"}, true}, Case{{"--exit-codes=dos"}, false},
                          Case{{"--exit-codes=dos", "--exit-codes=unix"}, true}}) {
        EXPECT_EQ(requestFor(c.arguments).unixExitCodes, c.unixCodes) << c.arguments.size();
    }
    // Only the 1 of a completed run depends on the second argument: it becomes 0 for false and
    // stays 1 for true.
    EXPECT_EQ(unixExitCode(1, false), 0);
    EXPECT_EQ(unixExitCode(1, true), 1);
    // Any other code must come through unchanged, whatever the second argument says.
    for (const int stopped : {2, 3, 5, 10, 11, 13, 20, 30, 40, 50, 100}) {
        EXPECT_EQ(unixExitCode(stopped, true), stopped);
        EXPECT_EQ(unixExitCode(stopped, false), stopped);
    }
}

// An 80-column terminal shows it unwrapped; the last line says where bugs go.
TEST(Usage, TheHelpFitsEightyColumnsAndEndsWithWhereToReportBugs) {
    std::istringstream lines(helpText());
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        // getline drops the newline, so 80 is the text alone. size() counts bytes, which equal
        // columns only while the help is plain ASCII.
        EXPECT_LE(line.size(), 80u) << line;
        last = line;
    }
    // A newline at the very end adds no line to the loop, but a blank line after the address would
    // become the last one and fail.
    EXPECT_EQ(last, "Report bugs to: the dvpack maintainers <dvpack@example.org>");
}

TEST(Usage, TheVersionNamesTheLicence) {
    EXPECT_EQ(versionText(), std::string("dvpack ") + DVPACK_VERSION +
                                 "\nCopyright (C) 2026-2027 the dvpack developers\nLicense: MIT\n"
                                 "This is free software: you are free to change and redistribute it.\n"
                                 "There is NO WARRANTY, to the extent permitted by law.\n");
}

// The help's exit codes, each with the lines listed under it.
std::map<int, std::vector<std::string>> exitCodesOf(const std::string& help) {
    std::map<int, std::vector<std::string>> codes;
    // Without the heading, find gives npos and substr throws, which fails the calling test.
    std::istringstream lines(help.substr(help.find("Exit codes:\n")));
    std::string line;
    std::getline(lines, line);
    int code = -1;
    // The list ends at the first line not indented by two spaces, a blank one included.
    while (std::getline(lines, line) && line.starts_with("  ")) {
        // A code starts in the third column; a space there means the line belongs to the code
        // above. From "  0    a run", stoi reads 0 and stops at the space.
        if (line[2] != ' ') code = std::stoi(line.substr(2));
        // The text starts at the eighth column for a code of one to three digits; a line shorter
        // than seven characters would make substr throw.
        codes[code].push_back(line.substr(7));
    }
    return codes;
}

// Removes each group of two upper-case hex digits between at signs, so "a@1F@b" becomes "ab": the
// help shows the messages without them.
std::string withoutCodes(const char* markup) { return std::regex_replace(markup, std::regex("@[0-9A-F]{2}@"), ""); }

TEST(Usage, TheHelpListsEveryRowOfTheFailureTable) {
    const std::map<int, std::vector<std::string>> codes = exitCodesOf(helpText());
    // Fatal, because the loop below reads the first line under code 1.
    ASSERT_EQ(codes.count(1), 1u);
    std::set<int> listed;
    for (const FailureRow& row : failureRows()) {
        char number[8];
        // The sign counts in the width of four: 5 gives "0005", and -40 gives "-040".
        std::snprintf(number, sizeof number, "%04d", row.number);
        // A failure with exit code 0 does not stop the run, which still ends with 1, so its number
        // has to stand in the first line under that code.
        if (row.exitCode == 0) {
            EXPECT_NE(codes.at(1).front().find(number), std::string::npos) << number;
            continue;
        }
        ASSERT_EQ(codes.count(row.exitCode), 1u) << row.exitCode;
        const std::vector<std::string>& lines = codes.at(row.exitCode);
        const std::string expected = std::string("error ") + number + ": " + withoutCodes(row.message);
        // Compares whole lines, so the help must carry the message word for word and on one line.
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
        listed.insert(row.exitCode);
    }
    // The other direction: a code in the help that no row uses any more fails. Codes up to
    // kUnknownOptionExitCode are exempt, as they need no row.
    for (const auto& [code, lines] : codes) {
        EXPECT_TRUE(code <= kUnknownOptionExitCode || listed.count(code) == 1) << code << " is in no row";
    }
    EXPECT_EQ(codes.count(0), 1u);
    EXPECT_EQ(codes.count(kUnknownOptionExitCode), 1u);
}

TEST(Usage, TheHelpTellsTheFilesAndSettings) {
    const std::string help = helpText();
    for (const char* word : {"PLAYER.DAT", "MAILn.DAT", "MARRAGE.DAT", "current directory", "--version", "TMP",
                             "DVPACK_CLOCK", "DVPACK_DISPLAY", "dvpack(1)", "--quiet", "summary", "--check"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    // The bug address holds the one at sign a markup code doesn't.
    EXPECT_FALSE(std::regex_search(help, std::regex("@[0-9A-Fa-f]{2}@"))) << "no markup code left";
    EXPECT_EQ(std::count(help.begin(), help.end(), '@'), 1);
}

// After a run 1 means it completed; after a check, error lines to come.
TEST(Usage, TheHelpSaysWhatTheExitCodesOfACheckMean) {
    const std::string help = helpText();
    const std::size_t check = help.find("\nWith --check ");
    ASSERT_NE(check, std::string::npos) << help;
    // Cuts out the part up to the next blank line, because the general list of exit codes has
    // lines for 0 and 1 of its own. If no blank line follows, the length is far too large and
    // substr stops at the end of the help.
    const std::string part = help.substr(check, help.find("\n\n", check + 1) - check);
    EXPECT_NE(part.find("\n  0    a run would complete with no error line\n"), std::string::npos) << part;
    EXPECT_NE(part.find("\n  1    a run would complete, with the error lines listed"), std::string::npos) << part;
    EXPECT_NE(part.find("exits with 10"), std::string::npos) << part;
}

// The manual page is written by hand: a new exit code in the table must
// reach it too.
std::string manualPage() {
    std::ifstream page(DVPACK_MAN_PAGE);
    // ASSERT can't be used in a function that returns a value, so a page that won't open comes
    // back as empty text and the callers' own checks fail on it.
    EXPECT_TRUE(page) << DVPACK_MAN_PAGE;
    return {std::istreambuf_iterator<char>(page), std::istreambuf_iterator<char>()};
}

TEST(Usage, TheManualPageListsEveryExitCodeOfTheFailureTable) {
    const std::string text = manualPage();
    const std::size_t start = text.find("\n.SH EXIT STATUS\n");
    ASSERT_NE(start, std::string::npos);
    // The search starts one past the heading's newline; from start itself it would find the same
    // heading again and cut out nothing.
    const std::string exitStatus = text.substr(start, text.find("\n.SH ", start + 1) - start);
    // A set, because several rows may share an exit code. These three are put in by hand, as the
    // table need not hold them.
    std::set<int> codes{0, 1, kUnknownOptionExitCode};
    for (const FailureRow& row : failureRows()) {
        if (row.exitCode != 0) codes.insert(row.exitCode);
    }
    for (const int code : codes) {
        // The newline after the number keeps 1 from being found in the entry for 10 or 100.
        EXPECT_NE(exitStatus.find("\n.TP\n.B " + std::to_string(code) + "\n"), std::string::npos) << code;
    }
}

// The page's title line carries the version the program says it is, and the
// sections man-pages(7) orders come in its order, the page's own between them.
TEST(Usage, TheManualPageHasTheProgramsVersionAndTheUsualSectionOrder) {
    const std::string text = manualPage();
    const std::string title = text.substr(0, text.find('\n'));
    // The literals join into one pattern, so DVPACK_VERSION must be a macro for a string literal.
    // regex_match needs the whole line to fit; the date is checked for its form only.
    EXPECT_TRUE(std::regex_match(title, std::regex(R"(\.TH DVPACK 1 \d{4}-\d\d-\d\d "dvpack )" DVPACK_VERSION R"(" "User Commands")")))
        << title;
    // Serves twice: as the filter that picks headings from the page and as the order they must
    // come in.
    const std::vector<std::string> usual = {"NAME",  "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT",
                                            "FILES", "NOTES",    "CAVEATS",     "BUGS",    "EXAMPLES",    "SEE ALSO"};
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(".SH ")) continue;
        // The name is compared as written after ".SH ", so a heading put in quotes would be passed
        // over and then be missing from found.
        const std::string name = line.substr(4);
        if (std::find(usual.begin(), usual.end(), name) != usual.end()) found.push_back(name);
    }
    // Equal only if each usual section is there exactly once and in this order; the page's other
    // sections were left out above.
    EXPECT_EQ(found, usual);
}

}  // namespace
