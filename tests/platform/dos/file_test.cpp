// Opening DOS files: modes, the spelling new files get, what can't be opened,
// errors that must not pass for success or for the end of a file, and 64-bit
// positions.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "scratch.h"

namespace {

using dostest::DosTest;
using Names = std::vector<std::string>;

// The tests that must hold for every mode loop over this list. A mode added to dos::OpenMode goes
// in here, and into isWriting if it writes, or those tests pass it by.
constexpr dos::OpenMode kAllModes[] = {dos::OpenMode::ReadBinary, dos::OpenMode::ReadText, dos::OpenMode::WriteBinary,
                                       dos::OpenMode::WriteText, dos::OpenMode::AppendBinary};

// Appending counts as writing: like the two write modes, it is expected to make a missing file and
// to be refused on a read-only one.
bool isWriting(dos::OpenMode mode) {
    return mode == dos::OpenMode::WriteBinary || mode == dos::OpenMode::WriteText || mode == dos::OpenMode::AppendBinary;
}

using File = DosTest;

// Each path is tried in every mode and must fail with the same error whatever the mode: being
// refused depends on what the path leads to, not on what the caller wants to do with it.
TEST_F(File, WhatCantBeOpenedAsAFile) {
    dostest::makeDir(dir / "PLTMP");
    // Two names that differ only in case. "dup.DAT" is spelt like neither of them, so no single
    // file answers to it and the open must fail with kAmbiguous instead of picking one.
    dostest::putFile(dir / "DUP.DAT", "1");
    dostest::putFile(dir / "dup.dat", "2");
    dostest::putFile(dir / "PLAYER.DAT", "");
    // TOFILE leads to a plain file that could be opened by its own name, so ELOOP for it shows
    // that the link itself is refused, whatever lies behind it.
    ASSERT_EQ(::symlink("PLTMP", (dir / "TODIR").c_str()), 0);
    ASSERT_EQ(::symlink("PLAYER.DAT", (dir / "TOFILE").c_str()), 0);
    // Opened without O_NONBLOCK, a FIFO with no other end would wait for ever.
    ASSERT_EQ(::mkfifo((dir / "FIFO.DAT").c_str(), 0666), 0);
    struct Case {
        std::string path;
        int err;
    };
    // Names match in any case and a backslash separates as a slash does: "pltmp\\" reaches PLTMP
    // and fails as a directory, not as a missing name. A missing directory on the way gives
    // ENOENT, a file in a directory's place ENOTDIR.
    const Case cases[] = {
        {dir / "PLTMP", EISDIR},
        {dir / "pltmp\\", EISDIR},
        {dir / "TODIR", ELOOP},
        {dir / "todir", ELOOP},
        {dir / "TOFILE", ELOOP},
        {dir / "FIFO.DAT", dos::kNotAFile},
        {"/dev/null", dos::kNotAFile},
        {dir / "dup.DAT", dos::kAmbiguous},
        {dir / "NODIR\\MAIL1.DAT", ENOENT},
        {dir / "PLAYER.DAT\\MAIL1.DAT", ENOTDIR},
        {"C:\\MAIL1.DAT", ENOENT},
    };
    for (const Case& c : cases) {
        for (const dos::OpenMode mode : kAllModes) {
            const dos::Result<dos::File> file = dos::openFile(c.path, mode);
            ASSERT_FALSE(file.ok()) << c.path;
            EXPECT_EQ(file.error().err, c.err) << c.path << " " << static_cast<int>(mode);
            EXPECT_EQ(file.error().op, dos::Op::Open);
            // The error carries the path as the caller gave it, not the spelling found on disk:
            // "todir" must not come back as "TODIR".
            EXPECT_EQ(file.error().name, c.path);
        }
    }
    // The refused writes and appends must have made nothing, neither a MAIL1.DAT nor a third
    // spelling of dup.dat. The expected names are in byte order, capitals before small letters.
    EXPECT_EQ(dostest::namesIn(dir.path()), (Names{"DUP.DAT", "FIFO.DAT", "PLAYER.DAT", "PLTMP", "TODIR", "TOFILE", "dup.dat"}));
    // A write that emptied the file before noticing its twin would show here.
    EXPECT_EQ(dostest::fileBytes(dir / "dup.dat"), "2");
}

// Each round must start without the file. The unlink at the end of the loop removes what a writing
// mode made; without it, WriteText and AppendBinary would find the file WriteBinary left and no
// longer test a missing name.
TEST_F(File, MissingFileOpensOnlyForWriting) {
    for (const dos::OpenMode mode : kAllModes) {
        const dos::Result<dos::File> file = dos::openFile(dir / "MAIL9.DAT", mode);
        EXPECT_EQ(file.ok(), isWriting(mode)) << static_cast<int>(mode);
        if (!file.ok()) {
            EXPECT_EQ(file.error().err, ENOENT);
        }
        ::unlink((dir / "MAIL9.DAT").c_str());
    }
}

TEST_F(File, ReadOnlyFileOpensOnlyForReading) {
    dostest::putFile(dir / "MARRAGE.DAT", "3\r\n");
    ASSERT_EQ(::chmod((dir / "MARRAGE.DAT").c_str(), 0444), 0);
    for (const dos::OpenMode mode : kAllModes) {
        const dos::Result<dos::File> file = dos::openFile(dir / "marrage.dat", mode);
        EXPECT_EQ(file.ok(), !isWriting(mode)) << static_cast<int>(mode);
        if (!file.ok()) {
            EXPECT_EQ(file.error().err, EACCES);
        }
    }
    // A refused write must fail before it truncates, so the three bytes are still there after all
    // the modes.
    EXPECT_EQ(dostest::fileBytes(dir / "MARRAGE.DAT"), "3\r\n");
}

TEST_F(File, NewFilesKeepTheFoundSpellingOrTakeTheirOwn) {
    struct Case {
        Names before;
        const char* name;
        dos::OpenMode mode;
        Names after;
        const char* content;  // of the last name after
    };
    const Case cases[] = {
        {{"player.dat"}, "PLAYER.DAT", dos::OpenMode::WriteBinary, {"player.dat"}, "new"},
        {{"Mail1.Dat"}, "MAIL1.DAT", dos::OpenMode::WriteText, {"Mail1.Dat"}, "new"},
        {{}, "PLAYER.DAT", dos::OpenMode::WriteBinary, {"PLAYER.DAT"}, "new"},
        {{"player.dat"}, "mail1.dat", dos::OpenMode::WriteText, {"mail1.dat", "player.dat"}, "new"},
        {{"dvpack.jnl"}, "DVPACK.JNL", dos::OpenMode::AppendBinary, {"dvpack.jnl"}, "oldnew"},
        {{}, "DVPACK.JNL", dos::OpenMode::AppendBinary, {"DVPACK.JNL"}, "new"},
    };
    for (const Case& c : cases) {
        // A directory for each case: a player.dat left from one would be found by the next, which
        // may expect to make PLAYER.DAT itself.
        dostest::Scratch here;
        for (const std::string& name : c.before) dostest::putFile(here / name, "old");
        dos::Result<dos::File> file = dos::openFile(here.path() + "\\" + c.name, c.mode);
        ASSERT_TRUE(file.ok()) << c.name;
        EXPECT_TRUE(file->write("new").ok());
        // Closed before the bytes are compared, since written data may still be in the stream's
        // buffer until then.
        EXPECT_TRUE(file->close().ok());
        EXPECT_EQ(dostest::namesIn(here.path()), c.after) << c.name;
        // In each case the first name is the one written to: mail1.dat sorts before the player.dat
        // that was only there beforehand.
        EXPECT_EQ(dostest::fileBytes(here / c.after.front()), c.content) << c.name;
    }
}

// Lowers the file size limit for its lifetime; a write past it fails with
// EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, as its default action would end the process.
    // Both settings belong to the whole process, so any file written during the lifetime falls
    // under the limit.
    explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Only the soft limit is lowered. A process without privileges can't raise a hard limit
        // again, so lowering that too would make the destructor's restore fail.
        const struct rlimit lowered {bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        // The reverse of the constructor's order: the handler returns only once the limit is back
        // up.
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the old settings a second time, perhaps while another limit is still
    // meant to hold.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit old_ {};
    void (*oldHandler_)(int);
};

// The limit is 4 bytes and "buffered" has 8. The write only fills the buffer and succeeds; the
// flush has to put the bytes in the file, gets no further than the fourth and fails with EFBIG.
TEST_F(File, WriteErrorsAreReportedByWriteFlushAndClose) {
    dos::Result<dos::File> file = dos::openFile(dir / "FULL.DAT", dos::OpenMode::WriteBinary);
    ASSERT_TRUE(file.ok());
    const FileSizeLimit limit(4);
    EXPECT_TRUE(file->write("buffered").ok());
    const dos::Status flushed = file->flush();
    ASSERT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.error().err, EFBIG);
    EXPECT_EQ(flushed.error().op, dos::Op::Flush);
    const dos::Status written = file->write("more");
    ASSERT_FALSE(written.ok()) << "the stream has lost data";
    const dos::Status closed = file->close();
    ASSERT_FALSE(closed.ok());
    // The error stays with the stream, so a caller that checks nothing but close still learns that
    // data was lost.
    EXPECT_EQ(closed.error().err, EFBIG);
    // A failed close still gives up the stream; there is nothing left to close again.
    EXPECT_FALSE(file->isOpen());
}

TEST_F(File, ReadErrorIsNotTheEndOfTheFile) {
    // Offset 0 of a process's memory is never mapped: reading it fails with EIO.
    dos::Result<dos::File> file = dos::openFile("/proc/self/mem", dos::OpenMode::ReadBinary);
    ASSERT_TRUE(file.ok());
    std::uint8_t record[236];
    const dos::Result<std::size_t> count = file->read(record);
    ASSERT_FALSE(count.ok());
    EXPECT_EQ(count.error().err, EIO);
    EXPECT_EQ(count.error().op, dos::Op::Read);
    // The single-value reads must fail as well, or a loop that reads until the end would take the
    // error for a finished file.
    EXPECT_FALSE(file->readByte().ok());
    EXPECT_FALSE(file->readInt().ok());
}

TEST_F(File, SizeIsThePositionAtTheEndInSixtyFourBits) {
    // Sizes on and just below multiples of the 236-byte record, and one past 32 bits:
    // 4,294,967,532 cut to 32 bits would come out as 236, a believable wrong answer.
    const std::uint64_t sizes[] = {0, 235, 236, 471, (std::uint64_t{1} << 32) + 236};
    for (const std::uint64_t size : sizes) {
        dostest::putFile(dir / "PLAYER.DAT", "");
        // Extending with truncate gives the file its length without writing the data, so even the
        // size above 4 GiB costs next to nothing.
        ASSERT_EQ(::truncate((dir / "PLAYER.DAT").c_str(), static_cast<off_t>(size)), 0);
        dos::Result<dos::File> file = dos::openFile(dir / "player.dat", dos::OpenMode::ReadBinary);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file->seekEnd().ok());
        const dos::Result<std::int64_t> position = file->tell();
        ASSERT_TRUE(position.ok());
        EXPECT_EQ(*position, static_cast<std::int64_t>(size));
    }
}

TEST_F(File, PositionCountsBufferedBytes) {
    dostest::putFile(dir / "PLAYER.DAT", std::string(1000, 'r'));
    dos::Result<dos::File> reader = dos::openFile(dir / "PLAYER.DAT", dos::OpenMode::ReadBinary);
    ASSERT_TRUE(reader.ok());
    std::uint8_t record[236];
    ASSERT_EQ(*reader->read(record), 236u);
    // The buffer may have taken in all 1000 bytes by now; the position must be that of the bytes
    // handed out.
    EXPECT_EQ(*reader->tell(), 236);

    dos::Result<dos::File> writer = dos::openFile(dir / "NEW.DAT", dos::OpenMode::WriteText);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->write("3\n").ok());
    // Two characters written, three bytes counted: text mode puts a carriage return before the
    // line feed. The position includes them though nothing was flushed.
    EXPECT_EQ(*writer->tell(), 3);
}

// Small reads come through the buffer, large ones may go around it: either
// way the bytes come in order, the position follows, and a read falls short
// only at the end.
TEST_F(File, ReadsOfAnySizeDeliverTheFileInOrder) {
    std::string bytes;
    // The pattern repeats every 251 bytes, and block sizes such as 32,768 are no multiple of that
    // (130 times 251 leaves 138), so a block skipped or delivered twice shifts the bytes and
    // shows.
    for (std::size_t i = 0; i < 200'000; ++i) bytes += static_cast<char>(i * 7 % 251);
    dostest::putFile(dir / "PLAYER.DAT", bytes);
    // The first seven reads take 171,408 bytes, so the last asks for 100,000 where 28,592 are left
    // and is the only one to fall short.
    const std::size_t sizes[] = {1, 236, 40'000, 32'768, 100, 65'536, 32'767, 100'000};
    dos::Result<dos::File> file = dos::openFile(dir / "PLAYER.DAT", dos::OpenMode::ReadBinary);
    ASSERT_TRUE(file.ok());
    std::size_t at = 0;
    for (const std::size_t size : sizes) {
        std::vector<std::uint8_t> got(size);
        const dos::Result<std::size_t> count = file->read(got);
        ASSERT_TRUE(count.ok()) << size;
        const std::size_t expected = std::min(size, bytes.size() - at);
        // Asserted, not just expected: the lines below use the count to index into both buffers.
        ASSERT_EQ(*count, expected) << "at " << at << ", " << size;
        EXPECT_EQ(std::string(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(*count)), bytes.substr(at, *count))
            << "at " << at << ", " << size;
        at += *count;
        EXPECT_EQ(*file->tell(), static_cast<std::int64_t>(at)) << size;
    }
    EXPECT_EQ(at, bytes.size());
}

TEST_F(File, StreamIsClosedOnceWhoeverHoldsIt) {
    dos::Result<dos::File> opened = dos::openFile(dir / "MAIL1.DAT", dos::OpenMode::WriteBinary);
    ASSERT_TRUE(opened.ok());
    dos::File moved = std::move(*opened);
    EXPECT_FALSE(opened->isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_EQ(moved.name(), dir / "MAIL1.DAT");
    ASSERT_TRUE(moved.write("kept").ok());
    {
        // No close is called here; the destructor at the end of the block has to write out the
        // buffer and close the stream.
        dos::File last = std::move(moved);
    }
    EXPECT_EQ(dostest::fileBytes(dir / "MAIL1.DAT"), "kept") << "written out when the last holder went";
    // An object that was moved from holds no stream, so closing it must report EBADF and leave
    // alone a descriptor that may since have been given to another file.
    const dos::Status again = moved.close();
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().err, EBADF);
}

TEST_F(File, StreamOpenedOneWayRefusesTheOther) {
    dostest::putFile(dir / "MAIL1.DAT", "x");
    dos::Result<dos::File> reader = dos::openFile(dir / "MAIL1.DAT", dos::OpenMode::ReadText);
    dos::Result<dos::File> writer = dos::openFile(dir / "MAIL2.DAT", dos::OpenMode::WriteText);
    ASSERT_TRUE(reader.ok() && writer.ok());
    // EBADF is also what the system gives for a descriptor opened the wrong way round.
    EXPECT_EQ(reader->write("y").error().err, EBADF);
    EXPECT_EQ(writer->readByte().error().err, EBADF);
    EXPECT_EQ(dostest::fileBytes(dir / "MAIL1.DAT"), "x");
}

TEST_F(File, SyncPutsWrittenBytesInTheFile) {
    dos::Result<dos::File> file = dos::openFile(dir / "PLAYER.DAT", dos::OpenMode::WriteBinary);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file->write(std::string(236, 'p')).ok());
    ASSERT_TRUE(file->sync().ok());
    // The file is still open, so what is read here got there through sync and not through a close.
    EXPECT_EQ(dostest::fileBytes(dir / "PLAYER.DAT"), std::string(236, 'p'));
}

}  // namespace
