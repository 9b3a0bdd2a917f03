// A run cut off while it renames letters already in text form, then its
// directory copied: in the copy a letter is known by its content alone, and
// two letters alike can't be told apart. Whatever the recovery can't tell
// goes aside under the number it lies under; no letter is lost, and none
// reaches a player who had none of his own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "captured_stderr.h"
#include "game_dir.h"
#include "packer/check/check.h"
#include "packer/recovery/recovery.h"
#include "packer/startup.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::Kind;
using packertest::CaseByCase;
using packertest::cutOffAt;
using packertest::exitCodeInChild;
using packertest::kCutOff;

// The exit code of a run that completed.
constexpr int kCompleted = 1;

const std::string kOriginal = records("DLL");
const std::string kPacked = liveRecord(1) + liveRecord(2);

// The mail of slots 1 and 2, which go to slots 0 and 1.
struct Letters {
    std::string one;
    std::string two;
};

// The directory as a run leaves it, the player file named by what it holds.
Snapshot seen() {
    Snapshot files = snapshot();
    const auto player = files.find("PLAYER.DAT");
    if (player != files.end() && player->second == kOriginal) player->second = "<original>";
    if (player != files.end() && player->second == kPacked) player->second = "<packed>";
    return files;
}

// The directory a run starts from; as seen() shows it unless the player file's bytes are given.
Snapshot before(const Letters& mail, const std::string& player = "<original>") {
    return {{"PLAYER.DAT", player}, {"MAIL1.DAT", mail.one}, {"MAIL2.DAT", mail.two}};
}

// Where the recovery could not tell the letter under MAIL1.DAT from the one
// that was to take its place: it lies in the run's folder under its number.
Snapshot firstSetAside(const std::string& runFolder, const Letters& mail, bool packed) {
    return {{"PLAYER.DAT", packed ? "<packed>" : "<original>"},
            {"DVPACK.OLD", "<dir>"},
            {runFolder, "<dir>"},
            {runFolder + "/MAIL1.DAT", mail.one},
            {packed ? "MAIL1.DAT" : "MAIL2.DAT", mail.two}};
}

// The run's folder, as its journal names it.
std::string journaledRunFolder() {
    const std::string journal = fileBytes("DVPACK.JNL");
    const std::string word = "\nfolder ";
    const std::size_t at = journal.find(word + "DVPACK.OLD/");
    if (at == std::string::npos) return "";
    const std::size_t start = at + word.size();
    return journal.substr(start, journal.find_first_of(" \r\n", start) - start);
}

// What the body returns, run in a child whose diagnostics go to the file at path.
int toldInChild(const std::function<int()>& body, const std::string& path) {
    return exitCodeInChild([&body, &path] {
        const int code = body();
        putFile(path, packertest::takenDiagnostics());
        return code;
    });
}

int packHere() { return packDataDirectory(); }
int recoverHere() { return recoverInterruptedRun().value_or(0); }

// What --check prints, run in a child with its standard output in path.
std::string checkOutput(const std::string& path) {
    (void)exitCodeInChild([&path] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) return 98;
        const int code = checkDataDirectory();
        std::fflush(stdout);
        return code;
    });
    return fileBytes(path);
}

std::string currentDirectory() {
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) == nullptr ? std::string() : std::string(path);
}

// The files holding one of the letters, wherever they lie.
int lettersIn(const Snapshot& files, const Letters& mail) {
    int count = 0;
    for (const auto& [name, bytes] : files) {
        const bool mailName = name.size() > 4 && name.compare(name.size() - 4, 4, ".DAT") == 0 && name != "PLAYER.DAT";
        if (mailName && (bytes == mail.one || bytes == mail.two)) ++count;
    }
    return count;
}

// Both renames journaled, the run not committed.
bool renamesJournaled() {
    if (!present("DVPACK.JNL")) return false;
    const std::string journal = fileBytes("DVPACK.JNL");
    return journal.find("\nrename MAIL1.DAT MAIL2.DAT ") != std::string::npos &&
           journal.find("\ncommit ") == std::string::npos;
}

// A cut-off run's directory, copied, and what its recovery must give.
struct Cut {
    std::string source;
    std::string what;
    Letters mail;
    std::string runFolder;
    bool alike = false;  // both letters alike and still under their old numbers, told apart by nothing
    Snapshot uninterrupted;
};

// How the copy is made, and whether one run recovers and packs or the
// recovery is looked at before the pack.
struct Copy {
    const char* command;
    bool oneRun;
};

const char* const kUndoForeseen = "recovery: put back every mail file the run moved, held or set aside, the last first";

void recoverInACopy(const Cut& cut, const Copy& copy) {
    const std::string what = cut.what + ", " + copy.command + (copy.oneRun ? ", one run" : "");
    const TempDir outside;
    const std::string game = outside.path() + "/game";
    ASSERT_EQ(std::system((std::string(copy.command) + " " + cut.source + " " + game).c_str()), 0) << what;
    ASSERT_EQ(::chdir(game.c_str()), 0) << what;
    const std::string checked = checkOutput(outside.path() + "/check.txt");
    EXPECT_NE(checked.find("which a run undoes first"), std::string::npos) << what << '\n' << checked;
    EXPECT_NE(checked.find(kUndoForeseen), std::string::npos) << what << '\n' << checked;
    // What the undo can't tell, the dry run can't foresee, and says so.
    if (cut.alike) {
        EXPECT_NE(checked.find("not known before it is done"), std::string::npos) << what << '\n' << checked;
    }
    const std::string toldPath = outside.path() + "/told.txt";
    if (!copy.oneRun) {
        EXPECT_EQ(toldInChild(recoverHere, toldPath), 0) << what;
        const Snapshot recovered = seen();
        EXPECT_EQ(lettersIn(recovered, cut.mail), 2) << what;
        EXPECT_EQ(recovered, cut.alike ? firstSetAside(cut.runFolder, cut.mail, false) : before(cut.mail))
            << what << '\n'
            << fileBytes(toldPath);
        EXPECT_EQ(exitCodeInChild(packHere), kCompleted) << what;
    } else {
        EXPECT_EQ(toldInChild(packHere, toldPath), kCompleted) << what;
    }
    const std::string told = fileBytes(toldPath);
    EXPECT_NE(told.find("DVPACK.JNL: an interrupted run was undone"), std::string::npos) << what << '\n' << told;
    const std::string setAsideLine = "MAIL1.DAT may be the mail of MAIL1.DAT or of MAIL2.DAT, so it was set aside as " +
                                     cut.runFolder + "/MAIL1.DAT";
    EXPECT_EQ(told.find(setAsideLine) != std::string::npos, cut.alike) << what << '\n' << told;
    // Every letter is under a number or aside, as the lines say: none is gone.
    EXPECT_EQ(told.find(" is gone"), std::string::npos) << what << '\n' << told;
    const Snapshot packed = seen();
    EXPECT_EQ(lettersIn(packed, cut.mail), 2) << what;
    EXPECT_EQ(packed, cut.alike ? firstSetAside(cut.runFolder, cut.mail, true) : cut.uninterrupted) << what;
    ASSERT_EQ(::chdir(cut.source.c_str()), 0) << what;
}

using LettersAlike = CaseByCase;

TEST_F(LettersAlike, ARunCutOffAmongItsRenamesIsUndoneInACopyWithoutLosingALetter) {
    struct Case {
        const char* name;
        Letters mail;
        bool alike;  // whether content can't tell the letters apart
    };
    const Case cases[] = {
        {"alike", {"same\r\n", "same\r\n"}, true},
        {"empty", {"", ""}, true},
        {"a prefix of the other", {"same\r\n", "same\r\nmore\r\n"}, false},
    };
    const Copy copies[] = {{"cp -r", false}, {"cp -a", false}, {"cp -a", true}};
    for (const Case& c : cases) {
        const Snapshot start = before(c.mail, kOriginal);
        freshDirectory(start);
        ASSERT_EQ(exitCodeInChild(packHere), kCompleted) << c.name;
        const Snapshot uninterrupted = seen();
        ASSERT_EQ(uninterrupted,
                  (Snapshot{{"PLAYER.DAT", "<packed>"}, {"MAIL0.DAT", c.mail.one}, {"MAIL1.DAT", c.mail.two}}))
            << c.name;
        freshDirectory(start);
        const std::uint64_t calls = packertest::callsInChild(Kind::Any, [] { (void)packDataDirectory(); });
        ASSERT_GT(calls, 20u) << c.name;
        // From the renames journaled to the commit: before the first rename, after it, after both.
        int cuts = 0;
        int alikeCuts = 0;
        for (std::uint64_t n = 1; n <= calls; ++n) {
            freshDirectory(start);
            ASSERT_EQ(exitCodeInChild(packHere, cutOffAt(Kind::Any, n)), kCutOff) << c.name << ", call " << n;
            if (!renamesJournaled()) {
                if (cuts > 0) break;
                continue;
            }
            ++cuts;
            const Cut cut{.source = currentDirectory(),
                          .what = std::string(c.name) + ", cut off at call " + std::to_string(n),
                          .mail = c.mail,
                          .runFolder = journaledRunFolder(),
                          .alike = c.alike && present("MAIL1.DAT") && present("MAIL2.DAT"),
                          .uninterrupted = uninterrupted};
            ASSERT_FALSE(cut.runFolder.empty()) << cut.what;
            if (cut.alike) ++alikeCuts;
            for (const Copy& copy : copies) recoverInACopy(cut, copy);
        }
        EXPECT_GT(cuts, 0) << c.name;
        EXPECT_TRUE(!c.alike || alikeCuts > 0) << c.name << ": no cut left both letters under their old numbers";
    }
}

}  // namespace
