// -h, --help and --version answer instead of packing; every other argument
// is ignored.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "packer/usage.h"

namespace {

// None means requestedInformation returned an empty optional, that is, no argument asked for
// information.
enum class Answer { None, Help, Version };

// The list is taken by value so that the program's name can go in front: the options are read from
// index 1, as in main's argv. A text that does not begin with "Usage: dvpack" counts as Version,
// whatever it says; its exact wording is held by the last test.
Answer answerTo(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "dvpack");
    const std::optional<std::string> text = requestedInformation(static_cast<int>(arguments.size()), arguments.data());
    if (!text) return Answer::None;
    return text->rfind("Usage: dvpack", 0) == 0 ? Answer::Help : Answer::Version;
}

TEST(Usage, OnlyTheThreeOptionsAreAnswered) {
    struct Case {
        std::vector<const char*> arguments;
        Answer answer;
    };
    // Where two options are given, the earlier one decides: {"--version", "-h"} gives Version.
    // Matching is exact and by case, so "-H" and "--helpme" give None.
    const Case cases[] = {
        {{}, Answer::None},
        {{"-h"}, Answer::Help},
        {{"--help"}, Answer::Help},
        {{"--version"}, Answer::Version},
        {{"anything", "--help"}, Answer::Help},
        {{"--version", "-h"}, Answer::Version},
        {{"-H"}, Answer::None},
        {{"/?"}, Answer::None},
        {{"-help"}, Answer::None},
        {{"--helpme"}, Answer::None},
        {{"-v"}, Answer::None},
        {{""}, Answer::None},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* a : c.arguments) shown += std::string(a) + " ";
        EXPECT_EQ(answerTo(c.arguments), c.answer) << shown;
    }
}

TEST(Usage, TheHelpTellsTheExitCodesAndSettings) {
    const char* arguments[] = {"dvpack", "--help"};
    const std::string help = *requestedInformation(2, arguments);
    // The codes are looked for with the spaces around them: "  1 " is not found within "  10 " or
    // "  100 ", so a missing code cannot hide behind a longer one.
    for (const char* word : {"PLAYER.DAT", "MAILn.DAT", "MARRAGE.DAT", "current directory", "  1 ", "  5 ", "  10 ",
                             "  11 ", "  13 ", "  20 ", "  40 ", "  50 ", "  100 ", "TMP", "DVPACK_CLOCK", "DVPACK_DISPLAY"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    const char* version[] = {"dvpack", "--version"};
    EXPECT_EQ(*requestedInformation(2, version), std::string("dvpack ") + DVPACK_VERSION + "\n");
}

}  // namespace
