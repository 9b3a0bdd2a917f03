// The journal's lines and the journal read back: a line cut short is told
// from a whole one, only the last line may be, and what the lines say is
// what the run wrote.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game_dir.h"
#include "packer/journal/journal.h"
#include "packer/journal/journal_bounds.h"
#include "packer/journal/journal_line.h"
#include "packer_test.h"
#include "platform/dos/faults.h"

namespace {

using namespace gamedir;
using packertest::PackerTest;
using Words = std::vector<std::string>;

TEST(JournalLine, WordsComeBackAsWrittenWhateverTheyHold) {
    const Words cases[] = {
        {"begin", "472", "2049", "1234", "PLTMP\\RCTP0.$$$"},
        {"begin", "1", "2", "3", "/tmp/with space/100% sure\n\x7F"},
        {"commit", "none"},
        {"move", "32767", "0"},
        // Empty words, the fuzzer's first among them: a lone empty word, and one
        // that lost the blank after it.
        {""},
        {"", "move", "2"},
        {"", ""},
        {"done", "", "1"},
    };
    for (const Words& words : cases) {
        const std::string line = journalLine(words);
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1) << words.back();
        EXPECT_EQ(journalWords(line.substr(0, line.size() - 1)), words) << words.back();
    }
}

TEST(JournalLine, ALineCutShortOrChangedIsNoLine) {
    const std::string line = journalLine({"done", "4", "2"});
    const std::string text = line.substr(0, line.size() - 1);
    for (std::size_t cut = 0; cut < text.size(); ++cut) EXPECT_EQ(journalWords(text.substr(0, cut)), std::nullopt) << cut;
    std::string changed = text;
    changed[5] = '5';
    EXPECT_EQ(journalWords(changed), std::nullopt);
    EXPECT_EQ(journalWords("move 2 1 0000000g"), std::nullopt);
}

class JournalFile : public PackerTest {};

// The moves an earlier version journaled one file at a time are still read,
// kept by the rewrite a resumed journal starts with, and the lines a run goes
// on with follow them. Its temporary path with a backslash is read with the
// slash today's runs write.
TEST_F(JournalFile, ReadBackItTellsWhatTheRunDid) {
    const OriginalPlayers original{{472, 7, 99}, 0xCAFEF00Du, {7, 12}};
    dos::Result<Journal> begun = Journal::begin("PLTMP\\RCTP3.$$$", "PLAYER.PAK", original, "PLAYER.DAT");
    ASSERT_TRUE(begun);
    std::string bytes = fileBytes("DVPACK.JNL");
    for (const Words& words : std::vector<Words>{{"move", "2", "1"}, {"done", "2", "1"}, {"move", "4", "2"},
                                                 {"failed", "4", "2"}, {"move", "5", "3"}}) {
        bytes += journalLine(words);
    }
    putFile("DVPACK.JNL", bytes);
    const dos::Result<std::optional<FoundJournal>> found = readJournal();
    ASSERT_TRUE(found && *found && (*found)->contents);
    dos::Result<Journal> journal = Journal::resume((*found)->name, *(*found)->contents);
    ASSERT_TRUE(journal);
    const Words begin{"begin", "v3", "472", "3405705229", "7", "99", "7", "12", "PLAYER.PAK", "PLTMP/RCTP3.$$$"};
    EXPECT_EQ(fileBytes("DVPACK.JNL"), journalLine(begin) + bytes.substr(bytes.find('\n') + 1));
    const MarriageStamp stamp{7, 31, 3, 1'700'000'000'123'456'789};
    ASSERT_TRUE(journal->commit({236, 0xFFFFFFFFu}, JournaledMarriage{4, -1, stamp, 0xDEADBEEFu}).ok());
    ASSERT_TRUE(journal->undone(0).ok());
    const dos::Result<std::optional<FoundJournal>> read = readJournal();
    ASSERT_TRUE(read && *read && (*read)->contents);
    const JournalContents& contents = *(*read)->contents;
    EXPECT_EQ(contents.tempName, "PLTMP/RCTP3.$$$");
    EXPECT_EQ(contents.packedName, "PLAYER.PAK");
    EXPECT_EQ(contents.original, (FileIdentity{472, 7, 99}));
    EXPECT_EQ(contents.originalCheck(), (FileCheck{472, 0xCAFEF00Du}));
    EXPECT_EQ(contents.directory, (dos::DirectoryId{7, 12}));
    ASSERT_EQ(contents.moves.size(), 3u);
    EXPECT_EQ(contents.moves[0].state, MoveState::Undone);
    EXPECT_EQ(contents.moves[1].state, MoveState::Failed);
    EXPECT_EQ(contents.moves[2].state, MoveState::Started);
    EXPECT_TRUE(contents.committed);
    EXPECT_EQ(contents.packed, (FileCheck{236, 0xFFFFFFFFu}));
    ASSERT_TRUE(contents.marriage);
    EXPECT_EQ(contents.marriage->oldSlot, 4);
    EXPECT_EQ(contents.marriage->newSlot, -1);
    EXPECT_EQ(contents.marriage->stamp, stamp);
    EXPECT_EQ(contents.marriage->checksum, 0xDEADBEEFu);
}

// The marriage's checksum is a last word a commit line may do without; one that isn't a number is damage.
TEST_F(JournalFile, TheMarriagesChecksumIsAnOptionalLastWord) {
    struct Case {
        const char* what;
        Words commit;
        bool reads;
        std::optional<std::uint32_t> checksum;
    };
    const Words marriage{"commit", "v2", "236", "1", "4", "2", "7", "31", "3", "1700"};
    Words withIt = marriage;
    withIt.push_back("305419896");
    Words wrong = marriage;
    wrong.push_back("x1");
    const Case cases[] = {
        {"without it", marriage, true, std::nullopt},
        {"with it", withIt, true, 0x12345678u},
        {"not a number", wrong, false, std::nullopt},
    };
    for (const Case& c : cases) {
        putFile("DVPACK.JNL",
                journalLine({"begin", "v3", "472", "1", "7", "99", "7", "12", "PLAYER.PAK", "RCTP0.$$$"}) +
                    journalLine(c.commit) + journalLine({"unplaced"}));
        const dos::Result<std::optional<FoundJournal>> read = readJournal();
        ASSERT_EQ(read.ok(), c.reads) << c.what;
        if (!c.reads) continue;
        ASSERT_TRUE(*read && (*read)->contents && (*read)->contents->marriage) << c.what;
        EXPECT_EQ((*read)->contents->marriage->checksum, c.checksum) << c.what;
        EXPECT_EQ((*read)->contents->marriage->stamp, (MarriageStamp{7, 31, 3, 1700})) << c.what;
    }
}

// After a rewrite the lines go on into the file it made, even should another
// come under the journal's name: it is never reopened by name.
TEST_F(JournalFile, ARewritesLinesGoOnIntoTheFileItMade) {
    dos::Result<Journal> journal = Journal::begin("RCTP0.$$$", "PLAYER.PAK", {{472, 7, 99}, 0, {7, 12}}, "PLAYER.DAT");
    ASSERT_TRUE(journal);
    // Just after the rewrite's rename, at its directory's sync.
    dos::faults().onNth(dos::Kind::Sync, 2, [] {
        ASSERT_EQ(::rename("DVPACK.JNL", "MOVED.JNL"), 0);
        putFile("DVPACK.JNL", "decoy");
    });
    ASSERT_TRUE(journal->rewrite().ok());
    ASSERT_TRUE(journal->placementsUndone().ok());
    EXPECT_EQ(fileBytes("DVPACK.JNL"), "decoy");
    const std::string moved = fileBytes("MOVED.JNL");
    EXPECT_EQ(moved.substr(moved.size() - journalLine({"unplaced"}).size()), journalLine({"unplaced"}));
    EXPECT_FALSE(present("DVPACK.NEW"));
}

// A journal is believed only as far as the run's own account could have
// written it anyway: another account's, or one group or others may write,
// is refused unread (EPERM), whatever it says.
TEST_F(JournalFile, OnlyTheRunsAccountsOwnJournalIsBelieved) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other users take root to make";
    struct Case {
        std::uint32_t owner;
        mode_t mode;
        bool believed;
    };
    const Case cases[] = {
        {0, 0600, true}, {0, 0644, true}, {0, 0400, true}, {0, 0620, false},
        {0, 0602, false}, {4321, 0600, false}, {4321, 0644, false},
    };
    dos::Result<Journal> begun = Journal::begin("RCTP0.$$$", "PLAYER.PAK", {}, "PLAYER.DAT");
    ASSERT_TRUE(begun);
    for (const Case& c : cases) {
        ASSERT_EQ(::chown("DVPACK.JNL", c.owner, 0), 0);
        ASSERT_EQ(::chmod("DVPACK.JNL", c.mode), 0);
        const dos::Result<std::optional<FoundJournal>> read = readJournal();
        if (c.believed) {
            EXPECT_TRUE(read && *read && (*read)->contents) << c.owner << " " << c.mode;
        } else {
            ASSERT_FALSE(read) << c.owner << " " << c.mode;
            EXPECT_EQ(read.error().err, EPERM);
        }
    }
}

// An operator may upgrade while an interrupted run's journal is on disk: the
// first format still reads, and a rewrite keeps it as it was.
TEST_F(JournalFile, TheFirstFormatStillReads) {
    struct Case {
        const char* what;
        std::vector<Words> lines;
        bool committed;
        std::optional<std::int32_t> newSlot;
    };
    const Case cases[] = {
        {"begun", {{"begin", "236", "1", "2", "RCTP0.$$$"}, {"move", "2", "1"}}, false, std::nullopt},
        {"committed with a marriage", {{"begin", "236", "1", "2", "RCTP0.$$$"}, {"commit", "2"}}, true, 2},
        {"committed without one", {{"begin", "236", "1", "2", "RCTP0.$$$"}, {"commit", "none"}}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string bytes;
        for (const Words& words : c.lines) bytes += journalLine(words);
        putFile("DVPACK.JNL", bytes);
        dos::Result<std::optional<FoundJournal>> read = readJournal();
        ASSERT_TRUE(read && *read && (*read)->contents) << c.what;
        const JournalContents& contents = *(*read)->contents;
        EXPECT_EQ(contents.original, (FileIdentity{236, 1, 2})) << c.what;
        EXPECT_EQ(contents.originalCheck(), std::nullopt) << c.what;
        EXPECT_EQ(contents.directory, std::nullopt) << c.what;
        EXPECT_EQ(contents.committed, c.committed) << c.what;
        EXPECT_EQ(contents.packed, std::nullopt) << c.what;
        EXPECT_EQ(contents.marriage ? std::optional<std::int32_t>(contents.marriage->newSlot) : std::nullopt, c.newSlot)
            << c.what;
        dos::Result<Journal> resumed = Journal::resume((*read)->name, contents);
        ASSERT_TRUE(resumed) << c.what;
        EXPECT_EQ(fileBytes("DVPACK.JNL"), bytes) << c.what;
    }
}

// The temporary path is believed only where a run makes one: directly in
// the data directory, in its PLTMP, or in a plain absolute folder. Any other
// first line is refused as a whole line, the lines after it unread, and
// never taken for a first line cut short (which would let the journal go).
TEST_F(JournalFile, OnlyATemporaryPathARunMakesIsBelieved) {
    struct Case {
        std::string path;
        bool believed;
    };
    const Case cases[] = {
        {"RCTP0.$$$", true},
        {"rctp65534.$$$", true},
        {"PLTMP/RCTP12.$$$", true},
        {"pltmp/RCTP1.$$$", true},
        {"PLTMP\\RCTP1.$$$", true},
        {"/tmp/RCTP0.$$$", true},
        {"/RCTP0.$$$", true},
        {"/var/tmp/with space/RCTP7.$$$", true},
        {"RCTP65535.$$$", false},
        {"RCTP01.$$$", false},
        {"RCTP.$$$", false},
        {"RCTP0.TMP", false},
        {"PLAYER.DAT", false},
        {"../RCTP0.$$$", false},
        {"PLTMP/../RCTP0.$$$", false},
        {"PLTMP/deeper/RCTP0.$$$", false},
        {"elsewhere/RCTP0.$$$", false},
        {"./RCTP0.$$$", false},
        {"/tmp/../etc/RCTP0.$$$", false},
        {"/tmp/./RCTP0.$$$", false},
        {"/tmp//RCTP0.$$$", false},
        {"//RCTP0.$$$", false},
        {"/etc/passwd", false},
        {"/tmp/RCTP0.$$$/", false},
    };
    for (const Case& c : cases) {
        const Words begin{"begin", "v3", "236", "9", "1", "2", "3", "4", "PLAYER.PAK", c.path};
        for (const bool more : {false, true}) {
            putFile("DVPACK.JNL", journalLine(begin) + (more ? journalLine({"commit", "v2", "236", "9", "none"}) : ""));
            const dos::Result<std::optional<FoundJournal>> read = readJournal();
            ASSERT_TRUE(read && *read) << c.path;
            const FoundJournal& found = **read;
            EXPECT_EQ(found.contents.has_value(), c.believed) << c.path << " " << more;
            EXPECT_EQ(found.refused.has_value(), !c.believed) << c.path << " " << more;
            if (!c.believed) {
                EXPECT_EQ(found.refused, "line 1: the temporary path is not one a run makes") << c.path;
            }
        }
    }
}

TEST_F(JournalFile, LinesOfTheSecondFormatThatDontReadAreDamage) {
    const std::string begin = journalLine({"begin", "v2", "236", "9", "1", "2", "3", "4", "RCTP0.$$$"});
    const std::vector<Words> damaged = {
        {"commit", "v3", "236", "9", "none"},
        {"commit", "v2", "236", "9"},
        {"commit", "v2", "236", "9", "4", "2", "1", "2", "3"},
        {"commit", "v2", "236", "x", "none"},
        {"commit", "v2", "236", "9", "4", "2", "1", "2", "3", "later"},
    };
    for (const Words& words : damaged) {
        putFile("DVPACK.JNL", begin + journalLine(words) + journalLine({"undone", "2", "1"}));
        const dos::Result<std::optional<FoundJournal>> read = readJournal();
        ASSERT_FALSE(read.ok()) << words.size();
        EXPECT_EQ(read.error().err, EBADMSG);
    }
}

// The files held and set aside, and the folders made, each where it fell
// among the moves of an earlier version's journal, also after the journal is
// written afresh.
TEST_F(JournalFile, FileStepsReadBackInTheirPlaceAmongTheMoves) {
    const std::string run = "DVPACK.OLD/20261222-190412";
    const std::vector<Words> lines = {
        {"begin", "v2", "472", "0", "7", "99", "7", "12", "RCTP0.$$$"},
        {"folder", "DVPACK.OLD"},
        {"folder", run},
        {"aside", "mail1.dat", run + "/mail1.dat"},
        {"move", "2", "1"},
        {"folder", run + "/HELD"},
        {"hold", "MAIL2.DAT", run + "/HELD/MAIL2.DAT"},
        {"done", "2", "1"},
        {"move", "4", "2"},
        {"failed", "4", "2"},
        {"aside", "MAIL 4.DAT", run + "/MAIL 4.DAT"},
    };
    std::string bytes;
    for (const Words& words : lines) bytes += journalLine(words);
    putFile("DVPACK.JNL", bytes);
    const std::vector<FileStep> written = {
        {StepKind::Folder, "", "DVPACK.OLD", 0},
        {StepKind::Folder, "", run, 0},
        {StepKind::SetAside, "mail1.dat", run + "/mail1.dat", 0},
        {StepKind::Folder, "", run + "/HELD", 1},
        {StepKind::Held, "MAIL2.DAT", run + "/HELD/MAIL2.DAT", 1},
        {StepKind::SetAside, "MAIL 4.DAT", run + "/MAIL 4.DAT", 2},
    };
    for (const bool rewritten : {false, true}) {
        if (rewritten) {
            const dos::Result<std::optional<FoundJournal>> found = readJournal();
            ASSERT_TRUE(found && *found && (*found)->contents);
            ASSERT_TRUE(Journal::resume((*found)->name, *(*found)->contents));
        }
        const dos::Result<std::optional<FoundJournal>> read = readJournal();
        ASSERT_TRUE(read && *read && (*read)->contents) << rewritten;
        EXPECT_EQ((*read)->contents->fileSteps, written) << rewritten;
        ASSERT_EQ((*read)->contents->moves.size(), 2u) << rewritten;
        EXPECT_EQ((*read)->contents->moves[0].state, MoveState::Done) << rewritten;
        EXPECT_EQ((*read)->contents->moves[1].state, MoveState::Failed) << rewritten;
    }
}

// A wave's steps: many lines with one sync, the placements with the content
// of both files, and the undo's mark; read back alike, also rewritten.
TEST_F(JournalFile, AWavesLinesReadBackWithTheContentOfBothFiles) {
    dos::Result<Journal> journal = Journal::begin("RCTP0.$$$", "PLAYER.PAK", {{472, 7, 99}, 0, {7, 12}}, "PLAYER.DAT");
    ASSERT_TRUE(journal);
    const std::string held = "DVPACK.OLD/20261222-190412/HELD/";
    std::vector<FileStep> holds = {{StepKind::Held, "MAIL0.DAT", held + "MAIL0.DAT"},
                                   {StepKind::Held, "MAIL1.DAT", held + "MAIL1.DAT"},
                                   {StepKind::SetAside, "mail 2.dat", "DVPACK.OLD/20261222-190412/mail 2.dat"}};
    std::vector<FileStep> placements = {
        {StepKind::Placed, "MAIL0.DAT", held + "MAIL1.DAT", 0, true, {12, 0xFFFFFFFFu}, {12, 0xFFFFFFFFu}},
        {StepKind::Placed, "MAIL1.DAT", held + "MAIL2.DAT", 0, false, {0, 0}, {7, 1}},
        // Straight from the old name: the file's identity, up to the widest numbers.
        {StepKind::Renamed, "mail2.dat", "mail 3.dat", 0, true, {9, 3}, {9, 3}, 0xFFFFFFFFFFFFFFFFu, std::uint64_t{1} << 40},
    };
    const std::uint64_t syncsBefore = dos::faults().calls(dos::Kind::Sync);
    ASSERT_TRUE(journal->fileSteps(holds).ok());
    EXPECT_EQ(dos::faults().calls(dos::Kind::Sync), syncsBefore + 1) << "one sync for the wave";
    ASSERT_TRUE(journal->fileSteps(placements).ok());
    ASSERT_TRUE(journal->fileStep(StepKind::Kept, "MAIL2.DAT", "DVPACK.OLD/20261222-190412/MAIL2.DAT").ok());
    ASSERT_TRUE(journal->placementsUndone().ok());
    std::vector<FileStep> written = holds;
    written.insert(written.end(), placements.begin(), placements.end());
    written.push_back({StepKind::Kept, "MAIL2.DAT", "DVPACK.OLD/20261222-190412/MAIL2.DAT"});
    EXPECT_EQ(journal->contents().fileSteps, written);
    for (const bool rewritten : {false, true}) {
        if (rewritten) {
            ASSERT_TRUE(journal->rewrite().ok());
        }
        const dos::Result<std::optional<FoundJournal>> read = readJournal();
        ASSERT_TRUE(read && *read && (*read)->contents) << rewritten;
        EXPECT_EQ((*read)->contents->fileSteps, written) << rewritten;
        EXPECT_TRUE((*read)->contents->placementsUndone) << rewritten;
        EXPECT_TRUE((*read)->contents->moves.empty()) << rewritten;
    }
}

// A backup's lines: its folder before the commit, each file kept after
// it, read back as written and written afresh alike; one out of its place,
// outside its folder or twice is damage.
TEST_F(JournalFile, ABackupsLinesReadBackAndOnesOutOfPlaceAreDamage) {
    const std::string run = "DVPACK.OLD/20261222-190412";
    const std::string begin = journalLine({"begin", "v3", "472", "0", "7", "99", "7", "12", "PLAYER.PAK", "RCTP0.$$$"});
    const std::string folder = journalLine({"folder", "DVPACK.OLD"}) + journalLine({"folder", run});
    const std::string commit = journalLine({"commit", "v2", "236", "9", "none"});
    const std::string kept = journalLine({"backup", "marriage", run + "/MARRAGE.DAT"}) +
                             journalLine({"backup", "player", run + "/PLAYER.DAT"});
    putFile("DVPACK.JNL", begin + folder + journalLine({"backup", run}) + commit + kept);
    for (const bool rewritten : {false, true}) {
        const dos::Result<std::optional<FoundJournal>> read = readJournal();
        ASSERT_TRUE(read && *read && (*read)->contents) << rewritten;
        const JournalContents& contents = *(*read)->contents;
        EXPECT_EQ(contents.backupFolder, run) << rewritten;
        EXPECT_EQ(contents.marriageBackup, run + "/MARRAGE.DAT") << rewritten;
        EXPECT_EQ(contents.playerBackup, run + "/PLAYER.DAT") << rewritten;
        if (!rewritten) {
            ASSERT_TRUE(Journal::resume((*read)->name, contents).ok());
            EXPECT_EQ(fileBytes("DVPACK.JNL"), begin + folder + journalLine({"backup", run}) + commit + kept);
        }
    }
    // Each followed by a line that reads anywhere, so only the backup line can be the damage.
    const std::string more = journalLine({"unplaced"});
    const std::vector<std::string> damaged = {
        begin + journalLine({"backup", "player", run + "/PLAYER.DAT"}) + more,
        begin + commit + journalLine({"backup", run}) + more,
        begin + journalLine({"backup", run}) + journalLine({"backup", run}) + more,
        begin + journalLine({"backup", run}) + commit + journalLine({"backup", "player", "PLAYER.DAT"}) + more,
        begin + journalLine({"backup", run}) + commit + journalLine({"backup", "journal", run + "/X"}) + more,
        begin + journalLine({"backup", run}) + commit + kept + journalLine({"backup", "player", run + "/P"}) + more,
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        putFile("DVPACK.JNL", damaged[i]);
        const dos::Result<std::optional<FoundJournal>> read = readJournal();
        ASSERT_FALSE(read.ok()) << i;
        EXPECT_EQ(read.error().err, EBADMSG) << i;
    }
}

// The folder a temporary file in TMP or PLTMP lies in is journaled with the
// begin line, read back, and kept by a rewrite; a journal without it still
// reads, and one that names it twice, or for a temporary file in the data
// directory itself, is damage.
TEST_F(JournalFile, TheTemporaryFilesFolderReadsBackAndIsKept) {
    const OriginalPlayers original{{472, 7, 99}, 0, {7, 12}};
    dos::Result<Journal> begun =
        Journal::begin("/var/tmp/RCTP2.$$$", "PLAYER.PAK", original, "PLAYER.DAT", dos::DirectoryId{8, 4242});
    ASSERT_TRUE(begun);
    const std::string begin =
        journalLine({"begin", "v3", "472", "0", "7", "99", "7", "12", "PLAYER.PAK", "/var/tmp/RCTP2.$$$"});
    const std::string folder = journalLine({"tempdir", "8", "4242"});
    EXPECT_EQ(fileBytes("DVPACK.JNL"), begin + folder);
    const std::string commit = journalLine({"commit", "v2", "236", "9", "none"});
    putFile("DVPACK.JNL", begin + folder + commit);
    dos::Result<std::optional<FoundJournal>> read = readJournal();
    ASSERT_TRUE(read && *read && (*read)->contents);
    EXPECT_EQ((*read)->contents->tempFolder, (dos::DirectoryId{8, 4242}));
    ASSERT_TRUE(Journal::resume((*read)->name, *(*read)->contents).ok());
    EXPECT_EQ(fileBytes("DVPACK.JNL"), begin + folder + commit);

    putFile("DVPACK.JNL", begin + commit);
    read = readJournal();
    ASSERT_TRUE(read && *read && (*read)->contents);
    EXPECT_EQ((*read)->contents->tempFolder, std::nullopt);

    const std::string here = journalLine({"begin", "v3", "472", "0", "7", "99", "7", "12", "PLAYER.PAK", "RCTP0.$$$"});
    const std::string more = journalLine({"unplaced"});
    const std::vector<std::string> damaged = {
        begin + folder + folder + more,
        here + folder + more,
        begin + journalLine({"tempdir", "8"}) + more,
        begin + journalLine({"tempdir", "8", "x"}) + more,
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        putFile("DVPACK.JNL", damaged[i]);
        read = readJournal();
        ASSERT_FALSE(read.ok()) << i;
        EXPECT_EQ(read.error().err, EBADMSG) << i;
    }
}

// Cut at every byte, a placement line is no line and only the last may be;
// a whole one that doesn't read is damage.
TEST_F(JournalFile, APlacementLineCutAnywhereIsTornAndAWrongOneIsDamage) {
    struct Case {
        Words words;
        FileStep step;
    };
    const Case cases[] = {
        {{"place", "copy", "MAIL1.DAT", "DVPACK.OLD/X/HELD/MAIL2.DAT", "5", "6", "7", "8"},
         {StepKind::Placed, "MAIL1.DAT", "DVPACK.OLD/X/HELD/MAIL2.DAT", 0, false, {5, 6}, {7, 8}}},
        {{"rename", "MAIL1.DAT", "MAIL2.DAT", "5", "6", "2049", "77"},
         {StepKind::Renamed, "MAIL1.DAT", "MAIL2.DAT", 0, true, {5, 6}, {5, 6}, 2049, 77}},
        {{"place", "copy", "MAIL1.DAT", "DVPACK.OLD/X/HELD/MAIL2.DAT", "5", "6", "7", "8", "DVPACK.OLD/X/COPY/MAIL1.DAT",
          "2049", "77", "1767225600123456789"},
         {StepKind::Placed, "MAIL1.DAT", "DVPACK.OLD/X/HELD/MAIL2.DAT", 0, false, {5, 6}, {7, 8}, 2049, 77,
          1767225600123456789, "DVPACK.OLD/X/COPY/MAIL1.DAT"}},
    };
    const std::string begin = journalLine({"begin", "v2", "236", "9", "1", "2", "3", "4", "RCTP0.$$$"});
    for (const Case& c : cases) {
        const std::string line = journalLine(c.words);
        // Without its line end a whole line still reads: it is the checksum that tells.
        for (std::size_t cut = 0; cut + 1 < line.size(); ++cut) {
            putFile("DVPACK.JNL", begin + line.substr(0, cut));
            const dos::Result<std::optional<FoundJournal>> read = readJournal();
            ASSERT_TRUE(read && *read && (*read)->contents) << c.words[0] << cut;
            EXPECT_TRUE((*read)->contents->fileSteps.empty()) << c.words[0] << cut;
        }
        putFile("DVPACK.JNL", begin + line);
        const dos::Result<std::optional<FoundJournal>> whole = readJournal();
        ASSERT_TRUE(whole && *whole && (*whole)->contents);
        EXPECT_EQ((*whole)->contents->fileSteps, std::vector<FileStep>{c.step}) << c.words[0];
    }
    const std::string line = journalLine(cases[0].words);
    const std::vector<Words> damaged = {
        {"place", "move", "MAIL1.DAT", "DVPACK.OLD/X/HELD/MAIL2.DAT", "5", "6", "7", "8"},
        {"place", "copy", "", "DVPACK.OLD/X/HELD/MAIL2.DAT", "5", "6", "7", "8"},
        {"place", "copy", "MAIL1.DAT", "", "5", "6", "7", "8"},
        {"place", "copy", "MAIL1.DAT", "DVPACK.OLD/X/HELD/MAIL2.DAT", "5", "6", "7"},
        {"place", "copy", "MAIL1.DAT", "DVPACK.OLD/X/HELD/MAIL2.DAT", "5", "x", "7", "8"},
        {"place", "rename", "MAIL1.DAT", "DVPACK.OLD/X/HELD/MAIL2.DAT", "5", "6", "7", "4294967296"},
        // A copy's identity is all four words or none, and only a copy's.
        {"place", "copy", "MAIL1.DAT", "DVPACK.OLD/X/HELD/MAIL2.DAT", "5", "6", "7", "8", "DVPACK.OLD/X/COPY/MAIL1.DAT",
         "2049", "77"},
        {"place", "copy", "MAIL1.DAT", "DVPACK.OLD/X/HELD/MAIL2.DAT", "5", "6", "7", "8", "", "2049", "77", "9"},
        {"place", "copy", "MAIL1.DAT", "DVPACK.OLD/X/HELD/MAIL2.DAT", "5", "6", "7", "8", "DVPACK.OLD/X/COPY/MAIL1.DAT",
         "2049", "x", "9"},
        {"place", "rename", "MAIL1.DAT", "DVPACK.OLD/X/HELD/MAIL2.DAT", "5", "6", "7", "8",
         "DVPACK.OLD/X/COPY/MAIL1.DAT", "2049", "77", "9"},
        {"rename", "", "MAIL2.DAT", "5", "6", "2049", "77"},
        {"rename", "MAIL1.DAT", "", "5", "6", "2049", "77"},
        {"rename", "MAIL1.DAT", "MAIL2.DAT", "5", "6", "2049"},
        {"rename", "MAIL1.DAT", "MAIL2.DAT", "5", "6", "2049", "77", "8"},
        {"rename", "MAIL1.DAT", "MAIL2.DAT", "5", "6", "-1", "77"},
        {"rename", "MAIL1.DAT", "MAIL2.DAT", "5", "4294967296", "2049", "77"},
        {"keep", "MAIL2.DAT"},
        {"unplaced", "now"},
    };
    for (const Words& words : damaged) {
        putFile("DVPACK.JNL", begin + journalLine(words) + line);
        const dos::Result<std::optional<FoundJournal>> read = readJournal();
        ASSERT_FALSE(read.ok()) << words[0] << " " << words[1];
        EXPECT_EQ(read.error().err, EBADMSG) << words[0] << " " << words[1];
    }
}

TEST_F(JournalFile, OnlyTheLastLineMayBeCutShort) {
    const std::string begin = journalLine({"begin", "236", "1", "2", "RCTP0.$$$"});
    const std::string move = journalLine({"move", "2", "1"});
    const std::string torn = move.substr(0, 7);
    struct Case {
        const char* what;
        std::string bytes;
        bool readable;
        std::size_t moves;
        bool begun;
    };
    const Case cases[] = {
        {"a torn last line", begin + move + torn, true, 1, true},
        {"a torn first and only line", torn, true, 0, false},
        {"empty", "", true, 0, false},
        {"a torn line before another", begin + torn + "\n" + move, false, 0, false},
        {"a done without its move", begin + journalLine({"done", "2", "1"}) + move, false, 0, false},
        {"a hold without a path", begin + journalLine({"hold", "MAIL1.DAT"}) + move, false, 0, false},
        {"a hold of no name", begin + journalLine({"hold", "", "DVPACK.OLD/X/HELD/MAIL1.DAT"}) + move, false, 0, false},
        {"a folder with a name", begin + journalLine({"folder", "MAIL1.DAT", "DVPACK.OLD/X"}) + move, false, 0, false},
    };
    for (const Case& c : cases) {
        putFile("DVPACK.JNL", c.bytes);
        const dos::Result<std::optional<FoundJournal>> read = readJournal();
        ASSERT_EQ(read.ok(), c.readable) << c.what;
        if (!c.readable) {
            EXPECT_EQ(read.error().err, EBADMSG) << c.what;
            continue;
        }
        ASSERT_TRUE(*read) << c.what;
        EXPECT_EQ((*read)->contents.has_value(), c.begun) << c.what;
        if ((*read)->contents) {
            EXPECT_EQ((*read)->contents->moves.size(), c.moves) << c.what;
        }
    }
}

// Going on after a torn line writes the journal afresh, so the next line
// doesn't follow the torn one.
TEST_F(JournalFile, ResumedAfterATornLineItReadsWhole) {
    const std::string begin = journalLine({"begin", "236", "1", "2", "RCTP0.$$$"});
    putFile("DVPACK.JNL", begin + journalLine({"move", "2", "1"}) + "done 2");
    dos::Result<std::optional<FoundJournal>> read = readJournal();
    ASSERT_TRUE(read && *read && (*read)->contents);
    dos::Result<Journal> journal = Journal::resume((*read)->name, *(*read)->contents);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->undone(0).ok());
    EXPECT_EQ(fileBytes("DVPACK.JNL"), begin + journalLine({"move", "2", "1"}) + journalLine({"undone", "2", "1"}));
    EXPECT_FALSE(present("DVPACK.NEW"));
}

// The longest line of each kind a run writes fits the bounds the reading
// holds to: a journal a run wrote is never refused.
TEST(JournalBounds, HoldTheLongestLineOfEachKind) {
    using namespace journal_bounds;
    const std::string u64 = "18446744073709551615";
    const std::string crc = "4294967295";
    const std::string slot = "-2147483648";
    const std::string name = "mail32767.dat";
    const std::string path = "DVPACK.OLD/" + std::string(31, '9') + "-2147483647/HELD/" + name;
    const std::string temp = std::string(kLongestTempName - 14, ' ') + "\\RCTP65534.$$$";
    struct Case {
        const char* what;
        Words words;
        std::size_t bound;
    };
    const Case cases[] = {
        {"begin", {"begin", "v2", u64, crc, u64, u64, u64, u64, temp}, kBeginLine},
        {"commit", {"commit", "v2", u64, crc, slot, slot, u64, u64, u64, "-9223372036854775808", crc}, kCommitLine},
        {"place", {"place", "copy", name, path, u64, crc, u64, crc, path, u64, u64, u64}, kPlaceLine},
        {"rename", {"rename", name, name, u64, crc, u64, u64}, kRenameLine},
        {"aside", {"aside", name, path}, kMoveInLine},
        {"folder", {"folder", path.substr(0, path.size() - name.size() - 1)}, kFolderLine},
        {"undone", {"undone", "-32768", "-32768"}, kSlotsLine},
        {"backup", {"backup", "marriage", path.substr(0, path.size() - name.size() - 6) + "/marrage.dat"}, kMoveInLine},
    };
    for (const Case& c : cases) {
        EXPECT_LE(journalLine(c.words).size(), c.bound) << c.what;
        EXPECT_LE(journalLine(c.words).size() - 1, kLongestLine) << c.what;
    }
    // Every slot's mail set aside in all its spellings, and a begin line's worth besides.
    EXPECT_GE(kLargestJournal, kMostSlots * kTwins * journalLine(cases[4].words).size() + kBeginLine);
    EXPECT_LT(kLargestJournal, std::uint64_t{1} << 30);
}

// A journal larger than a run writes, or with a longer line than the format
// has, is refused without being read into memory; one at the limits reads.
TEST_F(JournalFile, ReadOnlyUpToItsBounds) {
    const std::string begin = journalLine({"begin", "236", "1", "2", "RCTP0.$$$"});
    const std::string move = journalLine({"move", "2", "1"});
    const std::string atBound = begin + move;
    const JournalLimits limits{atBound.size(), begin.size() - 1};
    struct Case {
        const char* what;
        std::string bytes;
        int err;  // 0: read
    };
    const Case cases[] = {
        {"exactly at the bound", atBound, 0},
        {"at the bound, the last line torn and without its end", begin + move.substr(0, move.size() - 1), 0},
        {"one byte over", atBound + "x", EFBIG},
        {"a line one byte longer than the longest", "x" + begin + move.substr(0, move.size() - 2), EBADMSG},
        {"a torn last line longer than the longest", begin.substr(0, begin.size() - 1) + "xx", EBADMSG},
    };
    for (const Case& c : cases) {
        putFile("DVPACK.JNL", c.bytes);
        const dos::Result<std::optional<FoundJournal>> read = readJournal(limits);
        if (c.err != 0) {
            ASSERT_FALSE(read.ok()) << c.what;
            EXPECT_EQ(read.error().err, c.err) << c.what;
            continue;
        }
        ASSERT_TRUE(read && *read && (*read)->contents) << c.what;
    }
}

TEST_F(JournalFile, AnOverLongLineIsDamage) {
    putFile("DVPACK.JNL", journalLine({"begin", "236", "1", "2", "RCTP0.$$$"}) +
                              std::string(journal_bounds::kLongestLine + 1, 'x') + "\n");
    const dos::Result<std::optional<FoundJournal>> read = readJournal();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().err, EBADMSG);
}

// 4 GiB of nothing, as a sparse file costs no disk: refused before a byte of
// it is read, in a child whose peak memory is measured.
TEST_F(JournalFile, AHugeSparseJournalIsRefusedUnread) {
    putFile("DVPACK.JNL", journalLine({"begin", "236", "1", "2", "RCTP0.$$$"}));
    ASSERT_EQ(::truncate("DVPACK.JNL", std::int64_t{4} << 30), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        // Any read fails: a refusal that read nothing gives EFBIG all the same.
        dos::faults().failNth(dos::Kind::Read, 1, dos::Repeat::FromThen);
        const dos::Result<std::optional<FoundJournal>> read = readJournal();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const bool refused = !read.ok() && read.error().err == EFBIG;
        const bool small = after.ru_maxrss - before.ru_maxrss < 64 * 1024;  // KiB
        ::_exit(refused && small ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
