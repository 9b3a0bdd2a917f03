// Fault injection: the N-th call of a kind fails, once or from then on,
// having done none of its work; short reads and writes do half.

#include <unistd.h>

#include <cerrno>
#include <functional>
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

// Arms a fault through faults(), drives the dos layer, then checks three things: the error
// returned, what is on disk, and the call counts. The N of failNth counts calls made after the
// arming, so arming after a file is opened leaves that open out of the count. Faults and counts
// are shared state behind faults(), which is why tests that run several cases call reset() before
// each one. Scratch files are written and read back with the dostest helpers, while open and
// failure bring the layer's own results into a form the checks can compare.
class Faults : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        dostest::putFile(dir / "PLAYER.DAT", "players");
    }

    // Goes through the layer, so it counts as an Open call and can itself be struck by an armed
    // fault. A failed open is recorded as a test failure and yields an unopened File, because an
    // ASSERT can't be used in a function that returns a value.
    dos::File open(const std::string& name, dos::OpenMode mode) {
        dos::Result<dos::File> file = dos::openFile(dir / name, mode);
        EXPECT_TRUE(file.ok()) << name;
        return file.ok() ? std::move(*file) : dos::File{};
    }

    // Both overloads turn an outcome into an optional error, so that calls returning a Status and
    // calls returning some Result<T> fit the one signature of Case::call. No value means the call
    // succeeded.
    static std::optional<dos::Error> failure(const dos::Status& status) {
        if (status.ok()) return std::nullopt;
        return status.error();
    }
    template <class T>
    static std::optional<dos::Error> failure(const dos::Result<T>& result) {
        if (result.ok()) return std::nullopt;
        return result.error();
    }
};

// Each row makes the first call of its kind fail, then checks the reported op and errno and that
// the directory holds just the names in its after list. The stream rows also show what a close
// still does after the failure.
TEST_F(Faults, EachKindFailsItsCallWhichDoesNothing) {
    struct Case {
        Kind kind;
        dos::Op op;
        std::function<std::optional<dos::Error>()> call;
        Names after;
        const char* newContent;  // of NEW.DAT, when it is there after
    };
    // Sync has two rows because syncing a directory and syncing a stream count as the same kind.
    const Case cases[] = {
        {Kind::Open, dos::Op::Open, [&] { return failure(dos::openFile(dir / "NEW.DAT", dos::OpenMode::WriteBinary)); },
         {"PLAYER.DAT"}, ""},
        {Kind::Rename, dos::Op::Rename, [&] { return failure(dos::renameFile(dir / "PLAYER.DAT", dir / "NEW.DAT")); },
         {"PLAYER.DAT"}, ""},
        {Kind::Replace, dos::Op::Replace, [&] { return failure(dos::replaceFile(dir / "PLAYER.DAT", dir / "NEW.DAT")); },
         {"PLAYER.DAT"}, ""},
        {Kind::Delete, dos::Op::Delete, [&] { return failure(dos::deleteFile(dir / "PLAYER.DAT")); }, {"PLAYER.DAT"}, ""},
        {Kind::Query, dos::Op::Query, [&] { return failure(dos::query(dir / "PLAYER.DAT")); }, {"PLAYER.DAT"}, ""},
        {Kind::Lock, dos::Op::Lock, [&] { return failure(dos::lockDirectory(dir.path(), false)); }, {"PLAYER.DAT"}, ""},
        {Kind::Sync, dos::Op::Sync, [&] { return failure(dos::syncDirectory(dir.path())); }, {"PLAYER.DAT"}, ""},
        {Kind::Write, dos::Op::Write,
         [&] {
             // The open, and the close after the failed write, are of other kinds than the armed
             // one, so they go through; NEW.DAT is therefore there but has nothing in it.
             dos::File file = open("NEW.DAT", dos::OpenMode::WriteBinary);
             const dos::Status status = file.write("new");
             EXPECT_TRUE(file.close().ok());
             return failure(status);
         },
         {"NEW.DAT", "PLAYER.DAT"}, ""},
        {Kind::Flush, dos::Op::Flush,
         [&] {
             dos::File file = open("NEW.DAT", dos::OpenMode::WriteBinary);
             EXPECT_TRUE(file.write("new").ok());
             // The write only reached the stream's buffer. The failed flush leaves it there, so
             // the file is still empty here and the close then writes "new".
             const dos::Status status = file.flush();
             EXPECT_EQ(dostest::fileBytes(dir / "NEW.DAT"), "");
             EXPECT_TRUE(file.close().ok()) << "the bytes are still there to write";
             return failure(status);
         },
         {"NEW.DAT", "PLAYER.DAT"}, "new"},
        {Kind::Sync, dos::Op::Sync,
         [&] {
             dos::File file = open("NEW.DAT", dos::OpenMode::WriteBinary);
             EXPECT_TRUE(file.write("new").ok());
             // The same steps as for the flush, with the opposite end: after a failed sync the
             // close must fail too, and the file stays empty.
             const dos::Status status = file.sync();
             EXPECT_EQ(dostest::fileBytes(dir / "NEW.DAT"), "");
             EXPECT_FALSE(file.close().ok()) << "as after a real fsync failure, the bytes count as lost";
             return failure(status);
         },
         {"NEW.DAT", "PLAYER.DAT"}, ""},
        {Kind::Close, dos::Op::Close,
         [&] {
             dos::File file = open("NEW.DAT", dos::OpenMode::WriteBinary);
             EXPECT_TRUE(file.write("new").ok());
             const dos::Status status = file.close();
             EXPECT_FALSE(file.isOpen()) << "a failed close still lets the stream go";
             return failure(status);
         },
         {"NEW.DAT", "PLAYER.DAT"}, ""},
    };
    // NEW.DAT is removed by a plain unlink, outside the layer, so that the row starts without it.
    // On rows where it isn't there, the unlink's failure doesn't matter.
    for (const Case& c : cases) {
        ::unlink((dir / "NEW.DAT").c_str());
        // Drops whatever the previous row left armed or counted before the next fault is set.
        faults().reset();
        faults().failNth(c.kind, 1);
        const std::optional<dos::Error> error = c.call();
        ASSERT_TRUE(error.has_value()) << static_cast<int>(c.kind);
        EXPECT_EQ(error->op, c.op) << static_cast<int>(c.kind);
        EXPECT_EQ(error->err, EIO) << static_cast<int>(c.kind);
        EXPECT_EQ(dostest::namesIn(dir.path()), c.after) << static_cast<int>(c.kind);
        EXPECT_EQ(dostest::fileBytes(dir / "PLAYER.DAT"), "players") << static_cast<int>(c.kind);
        // The after lists hold either PLAYER.DAT alone or both names, so more than one name means
        // NEW.DAT is there to be read.
        if (c.after.size() > 1) {
            EXPECT_EQ(dostest::fileBytes(dir / "NEW.DAT"), c.newContent);
        }
    }
}

// Five one-digit writes show in the file which calls were lost: with n = 3 and Once, "3" is
// missing and "1245" remains; with FromThen, only "12" does. With n = 6 the fault is never
// reached.
TEST_F(Faults, NthCallFailsOnceOrFromThenOn) {
    struct Case {
        std::uint64_t n;
        dos::Repeat repeat;
        const char* content;
        std::vector<int> failed;  // which of the five writes
    };
    const Case cases[] = {
        {1, dos::Repeat::Once, "2345", {1}},
        {3, dos::Repeat::Once, "1245", {3}},
        {5, dos::Repeat::Once, "1234", {5}},
        {3, dos::Repeat::FromThen, "12", {3, 4, 5}},
        {6, dos::Repeat::Once, "12345", {}},
    };
    for (const Case& c : cases) {
        // Without this, a fault still armed from the row before, such as the FromThen one, would
        // carry over into this row.
        faults().reset();
        dos::File file = open("NEW.DAT", dos::OpenMode::WriteBinary);
        // Armed after the open, with only writes counted, so n is the number of the digit written.
        faults().failNth(Kind::Write, c.n, c.repeat);
        std::vector<int> failed;
        for (int i = 1; i <= 5; ++i) {
            if (!file.write(std::to_string(i)).ok()) failed.push_back(i);
        }
        // The close succeeds even while a FromThen write fault is still armed, since its own
        // write-out is not a Write call.
        EXPECT_TRUE(file.close().ok());
        EXPECT_EQ(dostest::fileBytes(dir / "NEW.DAT"), c.content) << c.n;
        EXPECT_EQ(failed, c.failed) << c.n;
    }
}

// The second write has six bytes and half of them, "ghi", are taken, giving nine bytes in all.
// With no errno asked for, a short write reports ENOSPC, not the EIO of the other kinds tested
// here. The stream stays usable, so the close still writes out those nine bytes.
TEST_F(Faults, ShortWriteWritesHalfAndFails) {
    dos::File file = open("NEW.DAT", dos::OpenMode::WriteBinary);
    faults().failNth(Kind::ShortWrite, 2);
    EXPECT_TRUE(file.write("abcdef").ok());
    const dos::Status status = file.write("ghijkl");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().err, ENOSPC);
    EXPECT_TRUE(file.close().ok());
    EXPECT_EQ(dostest::fileBytes(dir / "NEW.DAT"), "abcdefghi");
}

// The kernel may have dropped the pages a failed fsync didn't write: no
// later call of the stream may pass for their having reached the file.
TEST_F(Faults, FailedSyncBreaksTheStreamForGood) {
    dos::File file = open("NEW.DAT", dos::OpenMode::WriteBinary);
    EXPECT_TRUE(file.write("abc").ok());
    faults().failNth(Kind::Sync, 1);
    EXPECT_FALSE(file.sync().ok());
    // The fault was armed for one sync only, so this failure and the ones after it come from the
    // stream's own memory of the loss.
    EXPECT_FALSE(file.write("def").ok());
    EXPECT_FALSE(file.sync().ok());
    const dos::Status closed = file.close();
    ASSERT_FALSE(closed.ok());
    EXPECT_EQ(closed.error().err, EIO);
}

// The file holds two records of 236 bytes, 472 in all. The short read takes 118, the next read a
// full 236 from there on, and the last 118 are followed by 0 at the end of the file.
TEST_F(Faults, ShortReadDeliversHalfAsIfTheFileEndedThere) {
    dostest::putFile(dir / "PLAYER.DAT", std::string(236, 'a') + std::string(236, 'b'));
    dos::File file = open("PLAYER.DAT", dos::OpenMode::ReadBinary);
    faults().failNth(Kind::ShortRead, 1);
    std::uint8_t record[236];
    EXPECT_EQ(*file.read(record), 118u);
    EXPECT_EQ(*file.read(record), 236u);
    // The second read started at offset 118, so its first 118 bytes are the remaining a's and the
    // b's begin at index 118. This shows that the short read moved the position by just what it
    // delivered.
    EXPECT_EQ(record[117], 'a');
    EXPECT_EQ(record[118], 'b');
    EXPECT_EQ(*file.read(record), 118u);
    EXPECT_EQ(*file.read(record), 0u);
}

// The fault hits one read and must leave the position alone, so asking again gets the 3 from the
// start of the file.
TEST_F(Faults, FailedReadTakesNothing) {
    dostest::putFile(dir / "MARRAGE.DAT", "3\r\n");
    dos::File file = open("MARRAGE.DAT", dos::OpenMode::ReadText);
    faults().failNth(Kind::Read, 1);
    const auto failed = file.readInt();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().op, dos::Op::Read);
    const auto number = file.readInt();
    ASSERT_TRUE(number.ok());
    EXPECT_EQ(*number, 3);
}

// Release builds drop asserts: a value taken from a failure must still
// never pass for one.
TEST(ResultValue, TakenFromAFailureEndsTheProgram) {
    const dos::Result<int> failed = dos::Error{dos::Op::Read, EIO, "PLAYER.DAT", {}};
    // EXPECT_DEATH runs the statement in a child process, so the test program itself lives on to
    // report the result.
    EXPECT_DEATH((void)failed.value(), "");
}

TEST_F(Faults, FailureCarriesTheErrnoAsked) {
    // EXDEV takes the place of the default EIO. The rename fails before it does any work, so the
    // relative names below need not exist.
    faults().failNth(Kind::Rename, 1, dos::Repeat::Once, EXDEV);
    const dos::Status status = dos::renameFile("PLAYER.DAT", "PLTMP\\RCTP0.$$$");
    ASSERT_FALSE(status.ok());
    // Both names appear as they were passed in, backslash included. The end of the text is the
    // system's own message for EXDEV.
    EXPECT_EQ(dos::describe(status.error()), "rename PLAYER.DAT to PLTMP\\RCTP0.$$$: Invalid cross-device link");
}

// Any counts each call once: one open, two writes, one close, one query and one delete make 6. A
// write also counts as a ShortWrite, so that either fault can strike it, but this adds nothing to
// Any.
TEST_F(Faults, CallsAreCountedByKindAtTheInterface) {
    dos::File file = open("NEW.DAT", dos::OpenMode::WriteText);
    EXPECT_TRUE(file.write("a\n").ok());
    EXPECT_TRUE(file.writeByte('b').ok());
    EXPECT_TRUE(file.close().ok());
    EXPECT_TRUE(dos::query(dir / "NEW.DAT").ok());
    EXPECT_TRUE(dos::deleteFile(dir / "new.dat").ok());

    EXPECT_EQ(faults().calls(Kind::Open), 1u);
    EXPECT_EQ(faults().calls(Kind::Write), 2u);
    EXPECT_EQ(faults().calls(Kind::ShortWrite), 2u);
    EXPECT_EQ(faults().calls(Kind::Close), 1u);
    EXPECT_EQ(faults().calls(Kind::Query), 1u) << "opening and deleting resolve names without a query";
    EXPECT_EQ(faults().calls(Kind::Delete), 1u);
    EXPECT_EQ(faults().calls(Kind::Flush), 0u) << "the close's own write-out is no flush call";
    EXPECT_EQ(faults().calls(Kind::Any), 6u);
    EXPECT_EQ(faults().calls(Kind::NoReplace), 0u) << "no rename made";
    faults().reset();
    EXPECT_EQ(faults().calls(Kind::Any), 0u);
}

// The steps inside a rename are no calls of their own: a sweep over every
// call fails or cuts off the rename, and its counts stay as they were.
TEST_F(Faults, StepsInsideARenameAreNotCountedAsCalls) {
    // Makes the rename's no-replace step fail each time, which sends it down the fallback path of
    // several steps.
    faults().failNth(Kind::NoReplace, 1, dos::Repeat::FromThen, EINVAL);
    // If the inner steps counted towards Any, this fault would strike inside the first rename.
    // Instead it strikes the second rename as a whole, before its no-replace step, so NoReplace
    // stays at 1.
    faults().failNth(Kind::Any, 2);
    EXPECT_TRUE(dos::renameFile(dir / "PLAYER.DAT", dir / "MOVED.DAT").ok());
    EXPECT_FALSE(dos::renameFile(dir / "MOVED.DAT", dir / "PLAYER.DAT").ok());
    EXPECT_EQ(faults().calls(Kind::Rename), 2u);
    EXPECT_EQ(faults().calls(Kind::Any), 2u);
    EXPECT_EQ(faults().calls(Kind::NoReplace), 1u);
    EXPECT_EQ(faults().calls(Kind::Fallback), 3u) << "the link, its folder's sync, the unlink";
}

// The query is the first call, the open the second and the write the third. The error names the op
// that was struck, here Write, not the kind that was armed.
TEST_F(Faults, AnyFailsTheNthCallWhateverItsKind) {
    faults().failNth(Kind::Any, 3);
    EXPECT_TRUE(dos::query(dir / "PLAYER.DAT").ok());
    dos::File file = open("NEW.DAT", dos::OpenMode::WriteBinary);
    const dos::Status status = file.write("x");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().op, dos::Op::Write);
}

TEST_F(Faults, ActionRunsBeforeTheNthCallWhichThenProceeds) {
    std::vector<std::uint64_t> seen;
    // The second delete is already counted when the action runs, so seen gets 2. The fault armed
    // inside the action starts with the next call: the running delete succeeds and the third one
    // fails.
    faults().onNth(Kind::Delete, 2, [&] {
        seen.push_back(faults().calls(Kind::Delete));
        faults().failNth(Kind::Delete, 1);
    });
    dostest::putFile(dir / "MAIL1.DAT", "");
    dostest::putFile(dir / "MAIL2.DAT", "");
    EXPECT_TRUE(dos::deleteFile(dir / "MAIL1.DAT").ok());
    EXPECT_TRUE(dos::deleteFile(dir / "MAIL2.DAT").ok());
    EXPECT_FALSE(dos::deleteFile(dir / "PLAYER.DAT").ok()) << "the fault the action armed";
    EXPECT_EQ(seen, std::vector<std::uint64_t>{2});
    EXPECT_EQ(dostest::namesIn(dir.path()), Names{"PLAYER.DAT"});
}

}  // namespace
