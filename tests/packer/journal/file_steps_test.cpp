// The journal's steps kept compact come back exactly as they went in,
// whatever their names: the usual mail names, which take no room, and
// every other spelling, folder and number.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packer/journal/file_steps.h"

namespace {

const std::string kHeld = "DVPACK.OLD/20261222-190412/HELD";

TEST(FileSteps, EveryStepComesBackAsItWent) {
    const std::vector<FileStep> steps = {
        {StepKind::Folder, "", "DVPACK.OLD"},
        {StepKind::Folder, "", kHeld},
        {StepKind::Held, "MAIL0.DAT", kHeld + "/MAIL0.DAT"},
        // Names that only look like a slot's usual one.
        {StepKind::Held, "mail1.dat", kHeld + "/mail1.dat"},
        {StepKind::Held, "Mail2.dat", kHeld + "/Mail2.dat"},
        {StepKind::Held, "MAIL03.DAT", kHeld + "/MAIL03.DAT"},
        {StepKind::Held, "MAIL32768.DAT", kHeld + "/MAIL32768.DAT"},
        {StepKind::Held, "MAIL4294967296.DAT", kHeld + "/MAIL4294967296.DAT"},
        {StepKind::Held, "MAIL.DAT", kHeld + "/MAIL.DAT"},
        {StepKind::Held, "MAIL5.DATX", kHeld + "/MAIL5.DATX"},
        {StepKind::SetAside, std::string("a\0b c", 5), "DVPACK.OLD/x/" + std::string("a\0b c", 5)},
        // A held file under another name than its own.
        {StepKind::Held, "MAIL6.DAT", kHeld + "/MAIL7.DAT"},
        {StepKind::Placed, "MAIL0.DAT", kHeld + "/MAIL1.DAT", 3, true, {12, 0xFFFFFFFFu}, {14, 7}},
        {StepKind::Placed, "mail0.dat", kHeld + "/MAIL1.DAT", 0, false, {0, 0}, {0xFFFFFFFFFFFFFFFFu, 1}},
        {StepKind::Renamed, "MAIL32767.DAT", "MAIL9.DAT", 65535, true, {9, 3}, {9, 3}, 0xFFFFFFFFFFFFFFFFu,
         0xFFFFFFFFFFFFFFFEu},
        {StepKind::Kept, "MAIL1.DAT", "DVPACK.OLD/20261222-190412/MAIL1.DAT"},
        // Copies made whole first, with which file each is and where it was made.
        {StepKind::Placed, "MAIL2.DAT", kHeld + "/MAIL3.DAT", 1, false, {4, 5}, {6, 7}, 0xFFFFFFFFFFFFFFFFu, 8,
         0xFFFFFFFFFFFFFFFEu, "DVPACK.OLD/20261222-190412/COPY/MAIL2.DAT"},
        {StepKind::Placed, "mail3.dat", kHeld + "/MAIL4.DAT", 1, false, {4, 5}, {6, 7}, 1, 2, 0, "COPY"},
        // Paths as a journal may hold them: empty parts, none at all, a folder named like a file.
        {StepKind::Held, "MAIL8.DAT", "/MAIL8.DAT"},
        {StepKind::Held, "MAIL8.DAT", ""},
        {StepKind::Held, "MAIL8.DAT", "MAIL8.DAT/"},
        {StepKind::Folder, "", "a//b"},
    };
    FileSteps kept;
    for (const FileStep& step : steps) kept.push_back(step);
    ASSERT_EQ(kept.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(kept[i], steps[i]) << i;
        EXPECT_EQ(kept.kindAt(i), steps[i].kind) << i;
    }
    EXPECT_TRUE(kept == steps);
    kept.truncate(3);
    EXPECT_TRUE(kept == std::vector<FileStep>(steps.begin(), steps.begin() + 3));
}

// A step cut off by a failed batch takes its copy's identity with it: the
// next step in its place has none.
TEST(FileSteps, ATruncatedCopyLeavesNoIdentityBehind) {
    const FileStep copy{StepKind::Placed, "MAIL2.DAT", kHeld + "/MAIL3.DAT", 0, false, {4, 5}, {6, 7}, 9, 10, 11,
                        "DVPACK.OLD/20261222-190412/COPY/MAIL2.DAT"};
    const FileStep plain{StepKind::Placed, "MAIL2.DAT", kHeld + "/MAIL3.DAT", 0, false, {4, 5}, {6, 7}};
    FileSteps kept{{StepKind::Folder, "", kHeld}, copy};
    kept.truncate(1);
    kept.push_back(plain);
    EXPECT_EQ(kept[1], plain);
}

// Past the folder numbers there are, a path is kept whole.
TEST(FileSteps, ManyFoldersStillComeBack) {
    FileSteps kept;
    std::vector<FileStep> steps;
    for (int folder = 0; folder < 300; ++folder) {
        steps.push_back({StepKind::Held, "MAIL1.DAT", "DVPACK.OLD/" + std::to_string(folder) + "/MAIL1.DAT"});
        kept.push_back(steps.back());
    }
    EXPECT_TRUE(kept == steps);
}

}  // namespace
