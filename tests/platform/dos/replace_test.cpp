// Replacing a file's content in one step: what is left when a step fails,
// and what a kill left under the side name.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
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

dos::Status replaceWith(const std::string& dir, const std::string& text) {
    return dos::replaceWithContent(dir, "MARRAGE.DAT", "MARRAGE.NEW", dos::OpenMode::CreateText,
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
    const Case cases[] = {
        {"a regular file", [](const std::string& side) { dostest::putFile(side, "9\r\n"); }, true},
        {"an empty one", [](const std::string& side) { dostest::putFile(side, ""); }, true},
        {"a directory", [](const std::string& side) { dostest::makeDir(side); }, false},
        // Unlinked, never followed: the file it names is the one replaced, and only by the rename.
        {"a symbolic link", [](const std::string& side) { ASSERT_EQ(::symlink("MARRAGE.DAT", side.c_str()), 0); }, true},
    };
    for (const Case& c : cases) {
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

// Another name of a file under the side name is unlinked, never opened: the
// file keeps its bytes, however often the name comes back (up to the tries).
TEST_F(Replace, ASideNameThatComesBackIsNeverEmptied) {
    struct Case {
        int returns;  // how many times the side name comes back just before an open
        bool replaced;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, false}};
    for (const Case& c : cases) {
        const dostest::Scratch here;
        const std::string side = here / "MARRAGE.NEW";
        const std::string canary = here / "CANARY.DAT";
        dostest::putFile(here / "MARRAGE.DAT", "4");
        dostest::putFile(canary, "canary");
        ASSERT_EQ(::link(canary.c_str(), side.c_str()), 0);
        faults().reset();
        for (int n = 1; n <= c.returns; ++n) {
            faults().onNth(Kind::Open, n, [&] { ASSERT_EQ(::link(canary.c_str(), side.c_str()), 0); });
        }
        const dos::Status status = replaceWith(here.path(), "2\n");
        faults().reset();
        const std::string what = std::to_string(c.returns) + " returns";
        EXPECT_EQ(status.ok(), c.replaced) << what;
        EXPECT_EQ(dostest::fileBytes(canary), "canary") << what;
        EXPECT_EQ(dostest::fileBytes(here / "MARRAGE.DAT"), c.replaced ? "2\r\n" : "4") << what;
        if (!c.replaced) {
            EXPECT_EQ(status.error().err, EEXIST) << what;
            EXPECT_EQ(status.error().name, side) << what;
        }
    }
}

// The side file is made afresh and its owner's alone until the writer gives it its mode.
TEST_F(Replace, TheSideFileIsMadeForItsOwnerAlone) {
    dostest::putFile(dir / "MARRAGE.DAT", "4");
    const mode_t oldMask = ::umask(0);
    std::optional<std::uint32_t> made;
    const dos::Status status = dos::replaceWithContent(dir.path(), "MARRAGE.DAT", "MARRAGE.NEW",
                                                       dos::OpenMode::CreateText, [&](dos::File& file) {
                                                           made = file.ownership()->mode;
                                                           return file.write("2\n");
                                                       });
    ::umask(oldMask);
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(made, 0600u);
    const dos::Status writing =
        dos::replaceWithContent(dir.path(), "MARRAGE.DAT", "MARRAGE.NEW", dos::OpenMode::WriteText,
                                [](dos::File& file) { return file.write("3\n"); });
    ASSERT_FALSE(writing.ok());
    EXPECT_EQ(writing.error().err, EINVAL);
    EXPECT_EQ(dostest::fileBytes(dir / "MARRAGE.DAT"), "2\r\n");
}

// What the side file holds is checked before it takes the name: one found wrong leaves the old file and no side.
TEST_F(Replace, ASideFileFoundWrongNeverTakesTheName) {
    dostest::putFile(dir / "MARRAGE.DAT", "4");
    std::string checked;
    const dos::Status status = dos::replaceWithContent(
        dir.path(), "MARRAGE.DAT", "MARRAGE.NEW", dos::OpenMode::CreateText,
        [](dos::File& file) { return file.write("2\n"); },
        [&](const std::string& side) -> dos::Status {
            checked = dostest::fileBytes(side);
            return dos::Error{dos::Op::Read, EIO, side, {}};
        });
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(checked, "2\r\n");
    EXPECT_EQ(dostest::fileBytes(dir / "MARRAGE.DAT"), "4");
    EXPECT_EQ(dostest::namesIn(dir.path()), Names{"MARRAGE.DAT"});
}

// The file handed back is the one made, named as the target, and written on at its end.
TEST_F(Replace, KeptOpenItWritesOnIntoTheFileMade) {
    dostest::putFile(dir / "DVPACK.JNL", "old\n");
    dos::Result<dos::File> file =
        dos::replaceKeepingOpen(dir.path(), "DVPACK.JNL", "DVPACK.NEW", dos::OpenMode::CreateBinary,
                                [](dos::File& made) { return made.write("new\n"); });
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name(), dir / "DVPACK.JNL");
    ASSERT_EQ(::rename((dir / "DVPACK.JNL").c_str(), (dir / "MOVED.JNL").c_str()), 0);
    ASSERT_TRUE(file->write("more\n").ok());
    ASSERT_TRUE(file->close().ok());
    EXPECT_EQ(dostest::fileBytes(dir / "MOVED.JNL"), "new\nmore\n");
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
