// The letters under the numbers a run changes: seen in one listing, and
// told apart from what the run left there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game_dir.h"
#include "packer/mail/letters_seen.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::PackerTest;

class LettersSeen : public PackerTest {};

// The ids differ in their second number alone, so a letter with the right name, slot, size and
// times but the other id can still be told apart.
const dos::FileId kCopy{1, 20};
const dos::FileId kOther{1, 21};

// The change time goes into the version beside the size, while the modification time stays a field
// of its own, because a rename alters the one and not the other.
SeenLetter seen(const char* name, std::int16_t slot, dos::FileId id, std::uint64_t size, std::int64_t changed,
                std::int64_t modified) {
    return SeenLetter{name, slot, id, dos::FileVersion{size, changed}, modified};
}

TEST_F(LettersSeen, OnlyWhatTheRunLeftUnderEachNumberIsAsLeft) {
    // The copy is left with a change time (500) and no modification time, the renamed letter the
    // other way round (300). A time left empty takes no part in the comparison, so the copy can be
    // seen with a modification time of 1 and still count as left.
    const LeftLetter copy{"MAIL2.DAT", 2, kCopy, 6, 500, std::nullopt};
    const LeftLetter renamed{"MAIL1.DAT", 1, kOther, 6, std::nullopt, 300};
    const LeftLetter renamedUntimed{"MAIL1.DAT", 1, kOther, 6, std::nullopt, std::nullopt};
    struct Case {
        const char* what;
        std::vector<SeenLetter> now;
        std::vector<LeftLetter> left;
        std::optional<std::string> changed;
    };
    const std::string putBack = " during the run; the run is put back so no letter goes to another player";
    const Case cases[] = {
        {"nothing left, nothing there", {}, {}, std::nullopt},
        {"the copy as the run wrote it", {seen("MAIL2.DAT", 2, kCopy, 6, 500, 1)}, {copy}, std::nullopt},
        // A rename moves the change time on, never the modification time.
        {"the renamed letter as the plan saw it", {seen("MAIL1.DAT", 1, kOther, 6, 900, 300)}, {renamed}, std::nullopt},
        {"a time not known is not compared", {seen("MAIL1.DAT", 1, kOther, 6, 900, 999)}, {renamedUntimed}, std::nullopt},
        {"a letter where the run left none", {seen("MAIL3.DAT", 3, kOther, 6, 1, 1)}, {copy},
         "MAIL3.DAT was written to" + putBack},
        {"the copy grown", {seen("MAIL2.DAT", 2, kCopy, 14, 500, 1)}, {copy}, "MAIL2.DAT was written to" + putBack},
        {"the copy rewritten to its size", {seen("MAIL2.DAT", 2, kCopy, 6, 501, 1)}, {copy},
         "MAIL2.DAT was written to" + putBack},
        {"the renamed letter rewritten", {seen("MAIL1.DAT", 1, kOther, 6, 900, 301)}, {renamed},
         "MAIL1.DAT was written to" + putBack},
        {"another file under the placed name", {seen("MAIL2.DAT", 2, kOther, 6, 500, 1)}, {copy},
         "MAIL2.DAT was written to" + putBack},
        // A link: the very file the run placed, under a second name.
        {"a second spelling beside the placed letter",
         {seen("MAIL2.DAT", 2, kCopy, 6, 500, 1), seen("mail2.dat", 2, kCopy, 6, 500, 1)}, {copy},
         "mail2.dat was written to" + putBack},
        {"the placed letter gone", {}, {copy, renamed}, "MAIL2.DAT was deleted" + putBack},
    };
    // One message comes back even when several letters are gone: with both left and nothing there,
    // it names MAIL2.DAT, the first in the list.
    for (const Case& c : cases) EXPECT_EQ(letterChangedBySomeoneElse(c.now, c.left), c.changed) << c.what;
}

// The result is the index of the first -1, since the slots before it keep their numbers: {0, -1,
// 1, -1, 2} gives 1. With nothing dropped it is the number of slots, 3 for {0, 1, 2}.
TEST_F(LettersSeen, TheWatchedNumbersStartAtTheFirstDroppedSlot) {
    EXPECT_EQ(firstWatchedSlot({0, 1, 2}), 3);
    EXPECT_EQ(firstWatchedSlot({0, -1, 1, -1, 2}), 1);
    EXPECT_EQ(firstWatchedSlot({-1, 0}), 0);
}

// One listing: every spelling of a watched number, and nothing else.
TEST_F(LettersSeen, OneListingFindsEachLetterUnderTheWatchedNumbers) {
    for (const char* name : {"MAIL0.DAT", "MAIL1.DAT", "mail2.dat", "MAIL2.DAT", "MAIL3.DAT", "MAIL01.DAT", "PLAYER.DAT"}) {
        putFile(name, name);
    }
    faults().reset();
    // The upper bound is exclusive: MAIL3.DAT is in the directory and must not come back.
    const dos::Result<std::vector<SeenLetter>> letters = seeLetters(1, 3);
    EXPECT_EQ(faults().calls(Kind::List), 1u);
    ASSERT_TRUE(letters.ok());
    std::vector<std::string> names;
    for (const SeenLetter& letter : *letters) {
        names.push_back(letter.name);
        EXPECT_EQ(letter.slot, letter.name == std::string("MAIL1.DAT") ? 1 : 2);
        // Each file was filled with its own name, so the size seen must be the name's length, 9
        // for MAIL1.DAT.
        EXPECT_EQ(letter.version.size, letter.name.size());
    }
    // A directory listing promises no order, so the names are sorted before the comparison; upper
    // case comes before lower.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"MAIL1.DAT", "MAIL2.DAT", "mail2.dat"}));
}

// A listing that fails tells nothing of the letters: the run is put back.
TEST_F(LettersSeen, ADirectoryThatCantBeListedPutsTheRunBack) {
    faults().failNth(Kind::List, 1);
    // Slot 1 is dropped, so there are numbers to watch and the listing can't be skipped. With the
    // fault cleared, the same call finds no letters, as expected, and reports nothing.
    EXPECT_EQ(lettersAsLeft({0, -1, 1}, {}), Failure::WriteError);
    faults().reset();
    EXPECT_EQ(lettersAsLeft({0, -1, 1}, {}), std::nullopt);
}

}  // namespace
