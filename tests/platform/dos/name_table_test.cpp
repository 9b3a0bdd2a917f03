// The compact table of a directory's names: found whatever the case of their
// ASCII letters, each held once, and no more memory than the names need.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/name_table.h"

namespace {

using dos::detail::NameTable;
using Names = std::vector<std::string>;

Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(NameTable, FindsNamesWhateverTheCaseOfTheirLetters) {
    NameTable table;
    for (const char* name : {"PLAYER.DAT", "mail1.dat", "MAIL1.DAT", "Mail2.Dat", "[A].DAT", "\xC9T\xC9", "a b"}) {
        ASSERT_TRUE(table.add(name));
    }
    ASSERT_TRUE(table.add("PLAYER.DAT"));  // already held as spelt
    struct Case {
        const char* name;
        Names found;
    };
    const Case cases[] = {
        {"player.dat", {"PLAYER.DAT"}},
        {"MAIL1.DAT", {"MAIL1.DAT", "mail1.dat"}},
        {"mail2.DAT", {"Mail2.Dat"}},
        {"MAIL3.DAT", {}},
        {"PLAYER.DA", {}},
        {"PLAYER.DAT ", {}},
        // Only ASCII letters have a case: '{' is not '[' in lower case, nor
        // 0xE9 0xC9's.
        {"{a}.dat", {}},
        {"[a].dat", {"[A].DAT"}},
        {"\xE9t\xE9", {}},
        {"\xC9t\xC9", {"\xC9T\xC9"}},
        {"A B", {"a b"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(sorted(table.matches(c.name)), c.found) << c.name;
    EXPECT_EQ(table.size(), 7u);
}

TEST(NameTable, RemovesOnlyTheSpellingGiven) {
    NameTable table;
    ASSERT_TRUE(table.add("MAIL1.DAT"));
    ASSERT_TRUE(table.add("mail1.dat"));
    table.remove("Mail1.Dat");
    EXPECT_EQ(table.size(), 2u);
    table.remove("mail1.dat");
    EXPECT_EQ(table.matches("MAIL1.DAT"), Names{"MAIL1.DAT"});
    table.remove("MAIL1.DAT");
    EXPECT_TRUE(table.matches("MAIL1.DAT").empty());
    EXPECT_EQ(table.size(), 0u);
}

TEST(NameTable, RefusesANameWithANul) {
    NameTable table;
    EXPECT_FALSE(table.add(std::string("MAIL1.DAT\0X", 11)));
    EXPECT_TRUE(table.matches("MAIL1.DAT").empty());
}

// A run moves thousands of files: each leaves a name and takes another. The
// names left must neither pile up in memory nor break the chains of the
// names that stay.
TEST(NameTable, NamesComingAndGoingKeepTheTableSmallAndWhole) {
    constexpr int kKept = 2000;
    NameTable table;
    for (int n = 0; n < kKept; ++n) ASSERT_TRUE(table.add("KEPT" + std::to_string(n) + ".TXT"));
    const std::size_t settled = table.bytes();
    for (int n = 0; n < 100 * kKept; ++n) {
        ASSERT_TRUE(table.add("MAIL" + std::to_string(n) + ".DAT"));
        table.remove("MAIL" + std::to_string(n) + ".DAT");
    }
    EXPECT_EQ(table.size(), static_cast<std::size_t>(kKept));
    EXPECT_LE(table.bytes(), 2 * settled);
    for (int n = 0; n < kKept; ++n) {
        ASSERT_EQ(table.matches("kept" + std::to_string(n) + ".txt").size(), 1u) << n;
    }
    EXPECT_TRUE(table.matches("MAIL7.DAT").empty());
}

// A large data directory: each name costs its bytes and a few more, not two
// strings and a node.
TEST(NameTable, ManyNamesCostLittleMoreThanTheirBytes) {
    constexpr int kNames = 100000;
    NameTable table;
    std::size_t nameBytes = 0;
    for (int n = 0; n < kNames; ++n) {
        const std::string name = "OTHER" + std::to_string(1000000 + n) + ".TXT";
        nameBytes += name.size();
        ASSERT_TRUE(table.add(name));
    }
    EXPECT_LE(table.bytes(), 2 * nameBytes + 16 * kNames);
    for (int n = 0; n < kNames; n += 997) {
        ASSERT_EQ(table.matches("other" + std::to_string(1000000 + n) + ".txt").size(), 1u) << n;
    }
}

}  // namespace
