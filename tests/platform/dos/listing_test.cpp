// Listing a directory: every entry as spelt on disk, with its type, and the
// directory's identity.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "scratch.h"

namespace {

using dostest::DosTest;
using Entries = std::vector<std::pair<std::string, dos::Type>>;

// Directory order is unspecified, so the entries are put in a fixed order before comparing. Pairs
// sort by the bytes of the name, then by type, which puts capitals first: "RCTP3.$$$" comes before
// "rctp12.$$$".
Entries sorted(const dos::Listing& listing) {
    Entries entries;
    for (const dos::Listed& entry : listing.entries) entries.emplace_back(entry.name, entry.type);
    std::sort(entries.begin(), entries.end());
    return entries;
}

class Listing : public DosTest {};

TEST_F(Listing, EveryEntryAsSpeltWithItsType) {
    dostest::makeDir(dir / "Game");
    dostest::putFile(dir / "Game/rctp0.$$$", "x");
    dostest::makeDir(dir / "Game/PLTMP");
    // The target is relative to the link's own directory, so LINK does lead to PLTMP. Expecting
    // Symlink for it shows that the type is the link's own, not that of the directory behind it.
    ASSERT_EQ(::symlink("PLTMP", (dir / "Game/LINK").c_str()), 0);
    const dos::Result<dos::Listing> listing = dos::listDirectory(dir / "GAME");
    ASSERT_TRUE(listing.ok()) << dos::describe(listing.error());
    EXPECT_EQ(sorted(*listing), (Entries{{"LINK", dos::Type::Symlink},
                                         {"PLTMP", dos::Type::Directory},
                                         {"rctp0.$$$", dos::Type::File}}));
}

TEST_F(Listing, OnlyTheNamesAskedForAreKept) {
    dostest::makeDir(dir / "Game");
    for (const char* name : {"RCTP0.$$$", "rctp12.$$$", "PLAYER.DAT", "MAIL1.DAT"}) {
        dostest::putFile(dir / "Game/" + name, "");
    }
    // The filter is handed a name and no type, so a directory with a matching name is kept like a
    // file.
    dostest::makeDir(dir / "Game/RCTP3.$$$");
    // Taking substr from 0 never throws, even for a name shorter than four characters.
    // "rctp12.$$$" gives "rctp", which matches RCTP whatever its case; "MAIL1.DAT" gives "MAIL"
    // and is dropped.
    const auto isTemp = [](std::string_view name) { return dos::sameName(name.substr(0, 4), "RCTP"); };
    const dos::Result<dos::Listing> listing = dos::listDirectory(dir / "game", isTemp);
    ASSERT_TRUE(listing.ok()) << dos::describe(listing.error());
    EXPECT_EQ(sorted(*listing), (Entries{{"RCTP0.$$$", dos::Type::File},
                                         {"RCTP3.$$$", dos::Type::Directory},
                                         {"rctp12.$$$", dos::Type::File}}));
}

TEST_F(Listing, TwoNamesOfOneDirectoryHaveOneIdentity) {
    dostest::makeDir(dir / "Game");
    ASSERT_EQ(::symlink("Game", (dir / "Other").c_str()), 0);
    const dos::Result<dos::Listing> game = dos::listDirectory(dir / "Game");
    const dos::Result<dos::Listing> other = dos::listDirectory(dir / "Other");
    ASSERT_TRUE(game.ok() && other.ok());
    EXPECT_EQ(game->device, other->device);
    EXPECT_EQ(game->inode, other->inode);
    // Two identities left at zero would also be equal, so this shows that the inode was really
    // filled in.
    EXPECT_NE(game->inode, 0u);
}

TEST_F(Listing, TheEmptyPathIsTheCurrentDirectory) {
    dostest::putFile(dir / "PLAYER.DAT", "");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The current directory belongs to the whole process. The listing is checked only after the
    // change back, so a failed one can't leave later tests running inside the scratch directory.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const dos::Result<dos::Listing> listing = dos::listDirectory("");
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_TRUE(listing.ok());
    EXPECT_EQ(sorted(*listing), (Entries{{"PLAYER.DAT", dos::Type::File}}));
}

TEST_F(Listing, WhatIsNoDirectoryFails) {
    dostest::putFile(dir / "PLAYER.DAT", "");
    // A backslash is an ordinary character in a POSIX name, so "C:\TEMP" is one relative name that
    // doesn't exist, not a drive and a directory.
    struct Case {
        std::string path;
        int err;
    };
    const Case cases[] = {
        {dir / "MISSING", ENOENT},
        {dir / "MISSING/DEEPER", ENOENT},
        {dir / "PLAYER.DAT", ENOTDIR},
        {"C:\\TEMP", ENOENT},
    };
    for (const Case& c : cases) {
        const dos::Result<dos::Listing> listing = dos::listDirectory(c.path);
        ASSERT_FALSE(listing.ok()) << c.path;
        EXPECT_EQ(listing.error().err, c.err) << c.path;
        EXPECT_EQ(listing.error().op, dos::Op::List) << c.path;
        // The error names the whole path as it was asked for, even where an earlier part is what's
        // missing, as in MISSING/DEEPER.
        EXPECT_EQ(listing.error().name, c.path);
    }
}

TEST_F(Listing, AnInjectedFaultListsNothing) {
    // Only the first List operation fails, with EIO as the text below shows. The second call, at
    // the end of the test, goes through without a reset.
    dos::faults().failNth(dos::Kind::List, 1);
    const dos::Result<dos::Listing> listing = dos::listDirectory(dir.path());
    ASSERT_FALSE(listing.ok());
    EXPECT_EQ(dos::describe(listing.error()), "list " + dir.path() + ": Input/output error");
    EXPECT_TRUE(dos::listDirectory(dir.path()).ok());
}

}  // namespace

namespace {

// Each kept entry comes with what an lstat of it says, so a later listing
// tells a written file from one left alone.
TEST_F(Listing, WithVersionsEachEntryIsAsItsOwnLstatSaysIt) {
    dostest::makeDir(dir / "Game");
    dostest::putFile(dir / "Game/MAIL1.DAT", "one\r\n");
    // The sizes tell the two apart: the file holds 5 bytes, while a link's own size is the length
    // of its target, 9 for "MAIL1.DAT". Following the link would give 5 for both.
    ASSERT_EQ(::symlink("MAIL1.DAT", (dir / "Game/MAIL2.DAT").c_str()), 0);
    const dos::Result<dos::Listing> listing =
        dos::listWithVersions(dir / "game", [](std::string_view name) { return name.starts_with("MAIL"); });
    ASSERT_TRUE(listing.ok()) << dos::describe(listing.error());
    // Without this count, an empty listing would pass the loop unchecked.
    ASSERT_EQ(listing->entries.size(), 2u);
    for (const dos::Listed& entry : listing->entries) {
        struct stat st {};
        ASSERT_EQ(::lstat((dir / "Game/" + entry.name).c_str(), &st), 0);
        EXPECT_EQ(entry.type, entry.name == "MAIL1.DAT" ? dos::Type::File : dos::Type::Symlink) << entry.name;
        EXPECT_EQ(entry.id, (dos::FileId{st.st_dev, st.st_ino})) << entry.name;
        EXPECT_EQ(entry.version.size, static_cast<std::uint64_t>(st.st_size)) << entry.name;
        // Seconds are widened to 64 bits before multiplying; 2 s and 5 ns make 2000000005. The
        // version takes the status change time, which a chmod moves too, while the modification
        // time is kept apart from it.
        EXPECT_EQ(entry.version.changed, std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec);
        EXPECT_EQ(entry.modified, std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec);
    }
}

}  // namespace
