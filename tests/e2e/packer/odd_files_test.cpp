// Odd files where the run expects plain ones: a read-only file, a directory,
// a symbolic link, a FIFO and case twins, each in the place of a dropped
// slot's mail, of a moving player's mail, of "PLAYER.DAT" and of
// "MARRAGE.DAT". After the run, and after one more: no player's mail file
// holds another's letters, every letter is where the manual page says, and no
// run hangs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "packer/game_dir.h"
#include "run_dvpack.h"

namespace {

using namespace gamedir;

constexpr std::chrono::seconds kNoLongerThan{10};
constexpr unsigned kNobody = 65534;

const std::string kOriginal = records("LDLDL");
const std::string kLink = "ELSEWHERE.TXT";

// Lines that end in CR LF, so a text copy keeps their bytes.
std::string letterOf(int slot) { return "letter of " + std::to_string(slot) + "\r\n"; }
std::string twinLetterOf(int slot) { return "twin letter of " + std::to_string(slot) + "\r\n"; }

std::string lowerCase(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

enum class Kind { ReadOnly, Directory, Link, Fifo, Twin, ReadOnlyTwin };

// Puts an odd file of the kind under name, holding what a plain one would.
void makeOdd(Kind kind, const std::string& name, const std::string& content) {
    switch (kind) {
    case Kind::ReadOnly:
        putFile(name, content);
        makeReadOnly(name);
        break;
    case Kind::Directory:
        makeDir(name);
        putFile(name + "/LETTER", content);
        break;
    case Kind::Link:
        putFile(kLink, content);
        makeSymlink(kLink, name);
        break;
    case Kind::Fifo: ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); break;
    case Kind::Twin:
        putFile(name, content);
        putFile(lowerCase(name), content == kOriginal ? content : "twin " + content);
        break;
    case Kind::ReadOnlyTwin:
        makeOdd(Kind::Twin, name, content);
        makeReadOnly(lowerCase(name));
        break;
    }
}

// Five players, 1 and 3 dropped, each with a letter, and a marriage to 4.
void makeGame(const std::string& oddName, Kind kind) {
    putFile("PLAYER.DAT", kOriginal);
    for (int slot = 0; slot < 5; ++slot) putFile("MAIL" + std::to_string(slot) + ".DAT", letterOf(slot));
    putFile("MARRAGE.DAT", "4");
    const std::string content = oddName == "PLAYER.DAT"    ? kOriginal
                                : oddName == "MARRAGE.DAT" ? std::string("4")
                                                           : letterOf(oddName[4] - '0');
    ASSERT_EQ(::unlink(oddName.c_str()), 0);
    makeOdd(kind, oddName, content);
}

// The old slot of the player in each slot of a player file.
std::vector<int> playersIn(const std::string& bytes) {
    std::vector<int> players;
    for (std::size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) {
        players.push_back(static_cast<unsigned char>(bytes[at + 2]) | static_cast<unsigned char>(bytes[at + 3]) << 8);
    }
    return players;
}

// The slot a name MAILn.DAT numbers, in any case; nullopt for another name.
std::optional<int> mailSlot(const std::string& name) {
    const std::string upper = [&] {
        std::string u = name;
        for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return u;
    }();
    if (upper.size() != 9 || upper.rfind("MAIL", 0) != 0 || upper.substr(5) != ".DAT" || !std::isdigit(upper[4])) {
        return std::nullopt;
    }
    return upper[4] - '0';
}

bool setAside(const std::string& name) { return name.rfind("DVPACK.OLD/", 0) == 0; }

// The rules every run must keep, whatever it met.
void expectEveryLetterWhereItBelongs(const Snapshot& before, const Snapshot& after, const std::string& what) {
    const auto player = after.find("PLAYER.DAT");
    const std::vector<int> players = playersIn(player == after.end() ? "" : player->second);
    // What a player reads under a mail name (a file, what a link leads to, the
    // files of a directory) is only the letters of the player in its slot now.
    for (const auto& [name, bytes] : after) {
        const std::optional<int> slot = mailSlot(name.substr(0, name.find('/')));
        if (!slot) continue;
        const auto target = bytes.rfind("-> ", 0) == 0 ? after.find(bytes.substr(3)) : after.end();
        const std::string& read = target != after.end() ? target->second : bytes;
        if (read == "<dir>" || read == "<fifo>" || read.rfind("-> ", 0) == 0) continue;
        ASSERT_LT(static_cast<std::size_t>(*slot), players.size()) << what << ": " << name << " names nobody";
        const int owner = players[static_cast<std::size_t>(*slot)];
        EXPECT_TRUE(read == letterOf(owner) || read == twinLetterOf(owner)) << what << ": " << name << " shows " << read;
    }
    // Each live player's letters where they were, under the new number, or set aside.
    for (const int live : {0, 2, 4}) {
        for (const std::string& letter : {letterOf(live), twinLetterOf(live)}) {
            int beforeCount = 0;
            for (const auto& entry : before) beforeCount += entry.second == letter;
            int kept = 0;
            for (const auto& [name, bytes] : after) {
                if (bytes != letter) continue;
                EXPECT_TRUE(mailSlot(name.substr(0, name.find('/'))) || setAside(name) || name == kLink)
                    << what << ": " << letter << " in " << name;
                ++kept;
            }
            EXPECT_EQ(kept, beforeCount) << what << ": " << letter;
        }
    }
}

struct Place {
    const char* what;
    const char* name;
};

struct Case {
    Place place;
    Kind kind;
    int exitCode;
};

constexpr Place kDropped{"a dropped slot's mail", "MAIL1.DAT"};
constexpr Place kMoving{"a moving player's mail", "MAIL2.DAT"};
constexpr Place kPlayers{"the player file", "PLAYER.DAT"};
constexpr Place kMarriage{"the marriage file", "MARRAGE.DAT"};

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::ReadOnly: return "read-only";
    case Kind::Directory: return "a directory";
    case Kind::Link: return "a symbolic link";
    case Kind::Fifo: return "a FIFO";
    case Kind::Twin: return "case twins";
    case Kind::ReadOnlyTwin: return "case twins, one read-only";
    }
    return "";
}

// Runs dvpack twice in a fresh game directory, as root or as nobody.
void runCase(const Case& c, bool asNobody) {
    const TempDir game;
    ASSERT_EQ(::chdir(game.path().c_str()), 0);
    makeGame(c.place.name, c.kind);
    std::vector<std::string> wrapper;
    if (asNobody) {
        const std::string own = "chown -hR " + std::to_string(kNobody) + ":" + std::to_string(kNobody) + " " + game.path();
        ASSERT_EQ(std::system(own.c_str()), 0);
        wrapper = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                   "--clear-groups", "--"};
    }
    const std::string what = std::string(kindName(c.kind)) + " as " + c.place.what + (asNobody ? ", as nobody" : "");
    const Snapshot before = snapshot();
    for (const bool again : {false, true}) {
        const e2e::Outcome outcome = e2e::Started(game.path(), {}, e2e::Streams::Apart, {}, wrapper).finishWithin(kNoLongerThan);
        const std::string run = what + (again ? ", the next run" : "");
        EXPECT_FALSE(outcome.hung) << run;
        EXPECT_EQ(outcome.exitCode, c.exitCode) << run << "\n" << outcome.err;
        const Snapshot after = snapshot();
        if (c.exitCode != 1) {
            EXPECT_EQ(after, before) << run;
        } else {
            expectEveryLetterWhereItBelongs(before, after, run);
        }
    }
    ASSERT_EQ(::chdir("/"), 0);
}

const Case kCases[] = {
    {kDropped, Kind::ReadOnly, 13},      {kDropped, Kind::Directory, 1},     {kDropped, Kind::Link, 1},
    {kDropped, Kind::Fifo, 1},           {kDropped, Kind::Twin, 1},          {kDropped, Kind::ReadOnlyTwin, 13},
    {kMoving, Kind::ReadOnly, 13},       {kMoving, Kind::Directory, 1},      {kMoving, Kind::Link, 1},
    {kMoving, Kind::Fifo, 1},            {kMoving, Kind::Twin, 1},           {kMoving, Kind::ReadOnlyTwin, 13},
    {kPlayers, Kind::ReadOnly, 20},      {kPlayers, Kind::Directory, 10},    {kPlayers, Kind::Link, 10},
    {kPlayers, Kind::Fifo, 10},          {kPlayers, Kind::Twin, 10},         {kMarriage, Kind::ReadOnly, 1},
    {kMarriage, Kind::Directory, 1},     {kMarriage, Kind::Link, 1},         {kMarriage, Kind::Fifo, 1},
    {kMarriage, Kind::Twin, 1},
};

TEST(OddFiles, NoPlayerReadsAnothersMailAndNoRunHangs) {
    for (const Case& c : kCases) runCase(c, false);
}

// Root reads and renames through mode bits; an ordinary user can't.
TEST(OddFiles, ReadOnlyFilesAsAnOrdinaryUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "not root: the other cases already run as an ordinary user";
    for (const Case& c : kCases) {
        if (c.kind == Kind::ReadOnly || c.kind == Kind::ReadOnlyTwin) runCase(c, true);
    }
}

}  // namespace
