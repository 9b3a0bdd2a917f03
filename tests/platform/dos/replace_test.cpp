// Replacing a file's content in one step: what is left when a step fails,
// and what a kill left under the side name.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "scratch.h"

namespace {

using dos::faults;
using dos::Kind;
using dostest::DosTest;
using Names = std::vector<std::string>;

using Replace = DosTest;

// Writes through a text stream, so the "2\n" passed by the tests ends up as "2\r\n" on disk. The
// status of the write is returned to replaceWithContent, which must give up on a failure.
dos::Status replaceWith(const std::string& dir, const std::string& text) {
    return dos::replaceWithContent(dir, "MARRAGE.DAT", "MARRAGE.NEW", dos::OpenMode::WriteText,
                                   [&](dos::File& file) { return file.write(text); });
}

TEST_F(Replace, NewContentInPlaceOfTheOld) {
    dostest::putFile(dir / "MARRAGE.DAT", "4");
    ASSERT_TRUE(replaceWith(dir.path(), "2\n").ok());
    EXPECT_EQ(dostest::fileBytes(dir / "MARRAGE.DAT"), "2\r\n");
    EXPECT_EQ(dostest::namesIn(dir.path()), Names{"MARRAGE.DAT"});
}

// Every step that fails before the replace leaves the old content and no side file.
TEST_F(Replace, AFailedStepLeavesTheOldContentAlone) {
    struct Case {
        Kind kind;
        std::uint64_t n;
        const char* content;  // of MARRAGE.DAT afterwards
    };
    // The same kind of step can fall on either side of the replace. The first Sync comes before it
    // and leaves "4"; the second comes after it, so the call fails although "2\r\n" is already in
    // place.
    const Case cases[] = {
        {Kind::Query, 1, "4"}, {Kind::Open, 1, "4"},   {Kind::Write, 1, "4"},   {Kind::Sync, 1, "4"},
        {Kind::Close, 1, "4"}, {Kind::Replace, 1, "4"}, {Kind::Sync, 2, "2\r\n"},
    };
    for (const Case& c : cases) {
        dostest::putFile(dir / "MARRAGE.DAT", "4");
        // Clears the fault of the case before, so that only this case's fault is armed.
        faults().reset();
        faults().failNth(c.kind, c.n);
        const dos::Status status = replaceWith(dir.path(), "2\n");
        ASSERT_FALSE(status.ok()) << static_cast<int>(c.kind);
        EXPECT_EQ(dostest::fileBytes(dir / "MARRAGE.DAT"), c.content) << static_cast<int>(c.kind);
        // The caller can tell the new content is there without reading it back.
        EXPECT_EQ(dos::failedAfterReplace(status.error(), dir.path()), c.content != std::string("4"))
            << static_cast<int>(c.kind);
        EXPECT_EQ(dostest::namesIn(dir.path()), Names{"MARRAGE.DAT"}) << static_cast<int>(c.kind);
    }
}

TEST_F(Replace, WhatAKillLeftUnderTheSideName) {
    struct Case {
        const char* what;
        void (*leave)(const std::string& side);
        bool replaced;
    };
    // Plain files are taken for leftovers and overwritten. A directory or a link is refused; the
    // link here points at MARRAGE.DAT itself, so writing through it would destroy the old content.
    const Case cases[] = {
        {"a regular file", [](const std::string& side) { dostest::putFile(side, "9\r\n"); }, true},
        {"an empty one", [](const std::string& side) { dostest::putFile(side, ""); }, true},
        {"a directory", [](const std::string& side) { dostest::makeDir(side); }, false},
        {"a symbolic link", [](const std::string& side) { ASSERT_EQ(::symlink("MARRAGE.DAT", side.c_str()), 0); }, false},
    };
    for (const Case& c : cases) {
        // A scratch directory for each case, because a refused side name stays behind and would
        // get in the way of the next one.
        const dostest::Scratch here;
        dostest::putFile(here / "MARRAGE.DAT", "4");
        c.leave(here / "MARRAGE.NEW");
        const dos::Status status = replaceWith(here.path(), "2\n");
        EXPECT_EQ(status.ok(), c.replaced) << c.what;
        EXPECT_EQ(dostest::fileBytes(here / "MARRAGE.DAT"), c.replaced ? "2\r\n" : "4") << c.what;
        if (c.replaced) {
            EXPECT_FALSE(dostest::present(here / "MARRAGE.NEW")) << c.what;
        } else {
            EXPECT_EQ(status.error().err, EEXIST) << c.what;
        }
    }
}

// The system would allow this replace, since a rename needs write permission on the directory and
// not on the file. The refusal has to come from a check made before the side file is created.
TEST_F(Replace, AReadOnlyFileIsRefusedBeforeAnythingIsMade) {
    dostest::putFile(dir / "MARRAGE.DAT", "4");
    ::chmod((dir / "MARRAGE.DAT").c_str(), 0444);
    const dos::Status status = replaceWith(dir.path(), "2\n");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().err, EACCES);
    EXPECT_EQ(dostest::namesIn(dir.path()), Names{"MARRAGE.DAT"});
}

}  // namespace
