// A run with --backup keeps every byte it changes or deletes in its folder,
// and the note there puts the directory back; a run cut off at any call
// ends, after the next, as one uninterrupted run leaves it, backup and all.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "game_dir.h"
#include "packer/recovery/recovery.h"
#include "packer/startup.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::CaseByCase;
using packertest::cutOffAt;
using packertest::exitCodeInChild;
using packertest::kCutOff;

const std::string kOriginal = records("LDLDL");
const std::string kNote = "DVPACK.OLD/<run>/RESTORE.TXT";

// Dropped slots' mail, a letter renamed and one copied, and a marriage.
const Snapshot kBefore = {{"PLAYER.DAT", kOriginal}, {"MAIL1.DAT", "dropped\n"}, {"MAIL2.DAT", "two\r\n"},
                          {"MAIL3.DAT", "dropped"},  {"MAIL4.DAT", "four\n"},   {"MARRAGE.DAT", "4"}};
// A chain of moves, each new number another's old one, with a dropped letter.
const Snapshot kChainBefore = {{"PLAYER.DAT", records("DLLLL")}, {"MAIL0.DAT", "dropped\r\n"},
                               {"MAIL1.DAT", "same\r\n"},        {"MAIL2.DAT", "two\n"},
                               {"MAIL3.DAT", "same\r\n"},        {"MAIL4.DAT", ""}};

int runInChild(const std::function<void()>& arm = {}) {
    return exitCodeInChild([] { return packDataDirectory({.backup = true}); }, arm);
}

int recoverInChild() {
    return exitCodeInChild([] { return recoverInterruptedRun().value_or(0); });
}

// The run's folder, named by the time it started.
std::string runFolder() {
    const std::vector<std::string> runs = namesIn("DVPACK.OLD");
    return runs.size() == 1 ? "DVPACK.OLD/" + runs.front() : "";
}

// The directory with the run's folder called "<run>", in the note too.
Snapshot backupView() {
    const std::string folder = runFolder();
    Snapshot view = withRunFolder(snapshot());
    if (view.count(kNote) == 0 || folder.empty()) return view;
    std::string& note = view[kNote];
    for (std::size_t at = note.find(folder); at != std::string::npos; at = note.find(folder, at)) {
        note.replace(at, folder.size(), "DVPACK.OLD/<run>");
    }
    return view;
}

// Follows the note's commands in a shell, in the data directory.
int restore() { return std::system(("sh '" + runFolder() + "/RESTORE.TXT' 2>&1").c_str()); }

struct Case {
    const char* what;
    const Snapshot* before;
    bool links;
};
const Case kCases[] = {
    {"moves and drops", &kBefore, true},
    {"a chain of moves", &kChainBefore, true},
    {"moves and drops, the original moved aside", &kBefore, false},
};

class Backup : public CaseByCase {
protected:
    void freshCase(const Case& c) {
        freshDirectory(*c.before);
        links_ = c.links;
    }
    std::function<void()> armed(const std::function<void()>& more = {}) const {
        const bool links = links_;
        return [links, more] {
            if (!links) packertest::refuseLinks();
            if (more) more();
        };
    }

    std::uint64_t callsOfARun() {
        return packertest::callsInChild(Kind::Any, [] { (void)packDataDirectory({.backup = true}); }, armed());
    }

    bool links_ = true;
};

TEST_F(Backup, KeepsEveryByteTheRunChangesAndItsNotePutsThemBack) {
    for (const Case& c : kCases) {
        freshCase(c);
        ASSERT_EQ(runInChild(armed()), 1) << c.what;
        const Snapshot after = withRunFolder(snapshot());
        EXPECT_EQ(after.at("DVPACK.OLD/<run>/PLAYER.DAT"), c.before->at("PLAYER.DAT")) << c.what;
        if (c.before->count("MARRAGE.DAT") != 0) {
            EXPECT_EQ(after.at("DVPACK.OLD/<run>/MARRAGE.DAT"), c.before->at("MARRAGE.DAT")) << c.what;
        }
                for (const auto& [name, bytes] : *c.before) {
            if (bytes.starts_with("dropped")) {
                EXPECT_EQ(after.at("DVPACK.OLD/<run>/HELD/" + name), bytes) << c.what;
            }
        }
        EXPECT_EQ(after.count("RCTP0.$$$"), 0u) << c.what;
        ASSERT_EQ(restore(), 0) << c.what;
        EXPECT_EQ(snapshot(), *c.before) << c.what;
    }
}

TEST_F(Backup, ARunCutOffAtAnyStepEndsAsOneUninterruptedRun) {
    for (const Case& c : kCases) {
        freshCase(c);
        ASSERT_EQ(runInChild(armed()), 1) << c.what;
        const Snapshot expected = backupView();
        freshCase(c);
        const std::uint64_t calls = callsOfARun();
        ASSERT_GT(calls, 20u);
        for (std::uint64_t n = 1; n <= calls; ++n) {
            freshCase(c);
            const std::string what = std::string(c.what) + ", cut off at call " + std::to_string(n);
            EXPECT_EQ(runInChild(armed(cutOffAt(Kind::Any, n))), kCutOff) << what;
            // Undone, the next run packs with its backup; finished, it kept the backup.
            EXPECT_EQ(recoverInChild(), 0) << what;
            if (snapshot() == *c.before) {
                EXPECT_EQ(runInChild(armed()), 1) << what;
            }
            EXPECT_EQ(backupView(), expected) << what;
            EXPECT_EQ(restore(), 0) << what;
            EXPECT_EQ(snapshot(), *c.before) << what;
        }
    }
}

// A call that fails once, whatever the run did about it: after the next
// recovery the directory is as it was, or the note puts it back so.
TEST_F(Backup, AFailedCallLosesNothingTheNoteCantPutBack) {
    for (const Case& c : kCases) {
        freshCase(c);
        const std::uint64_t calls = callsOfARun();
        for (std::uint64_t n = 1; n <= calls; ++n) {
            freshCase(c);
            const std::string what = std::string(c.what) + ", call " + std::to_string(n) + " failed";
            (void)runInChild(armed([n] { faults().failNth(Kind::Any, n, dos::Repeat::Once); }));
            (void)recoverInChild();
            if (snapshot() == *c.before) continue;
            EXPECT_EQ(restore(), 0) << what;
            EXPECT_EQ(snapshot(), *c.before) << what;
        }
    }
}

}  // namespace
