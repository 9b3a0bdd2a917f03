// Text streams: CR dropped and 1Ah ending the file on reading, a CR before
// every LF on writing; untranslated streams pass every byte. Numbers and
// lines read from streams.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "scratch.h"

namespace {

using namespace std::string_literals;
using dostest::DosTest;

// Every helper opens the same path afresh and closes it before returning, so a file written by one
// can be read back by another or compared byte for byte.
class Text : public DosTest {
protected:
    std::string path() const { return dir / "MAIL1.DAT"; }

    dos::File open(dos::OpenMode mode) {
        dos::Result<dos::File> file = dos::openFile(path(), mode);
        EXPECT_TRUE(file.ok()) << (file.ok() ? "" : dos::describe(file.error()));
        return file.ok() ? std::move(*file) : dos::File{};
    }

    // Expects a single read to deliver the whole file: the buffer of 1048576 bytes is far larger
    // than the longest case, about 73000 bytes. The text is then cut to the count returned.
    std::string readAll(dos::OpenMode mode) {
        dos::File file = open(mode);
        std::string text(1 << 20, '\0');
        const dos::Result<std::size_t> count =
            file.read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
        EXPECT_TRUE(count.ok());
        text.resize(count.ok() ? *count : 0);
        return text;
    }

    // Tells the two ways of stopping apart: a failed result is an error and fails the test, while
    // a successful but empty optional is the ordinary end of the text.
    std::string readByBytes(dos::OpenMode mode) {
        dos::File file = open(mode);
        std::string text;
        while (true) {
            const dos::Result<std::optional<std::uint8_t>> byte = file.readByte();
            EXPECT_TRUE(byte.ok());
            if (!byte.ok() || !*byte) return text;
            text += static_cast<char>(**byte);
        }
    }

    void writeAll(dos::OpenMode mode, const std::string& text) {
        dos::File file = open(mode);
        EXPECT_TRUE(file.write(text).ok());
        // Closing is part of the check, because buffered bytes may reach the disk only now and a
        // write error may show only here.
        EXPECT_TRUE(file.close().ok());
    }

    void writeByBytes(dos::OpenMode mode, const std::string& text) {
        dos::File file = open(mode);
        for (const char c : text) EXPECT_TRUE(file.writeByte(static_cast<std::uint8_t>(c)).ok());
        EXPECT_TRUE(file.close().ok());
    }
};

struct ReadCase {
    std::string raw;
    std::string text;
};

// Built on the first call and kept for the rest of the run, so the reference stays valid.
const std::vector<ReadCase>& readCases() {
    // Literals are split after \x1A because a hex escape would swallow a following letter such as
    // c or d, and the s suffix keeps the NUL that a plain literal would end at. In the last case
    // the CR is byte 32768 and its LF the first byte after that boundary.
    static const std::vector<ReadCase> cases = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\nb", "a\nb"},
        {"a\rb\r", "ab"},
        {"a\r\r\nb", "a\nb"},
        {"ab\x1A", "ab"},
        {"ab\x1A" "cd\r\n", "ab"},
        {"\x1A" "ab", ""},
        {"\x80\xFE\xFF\r\n", "\x80\xFE\xFF\n"},
        {"x\0y"s, "x\0y"s},
        {"", ""},
        // Across the stream's buffer: a CR at its edge, a 1Ah far beyond it.
        {std::string(32767, 'a') + "\r\nb" + std::string(40000, 'c') + "\x1A" "d",
         std::string(32767, 'a') + "\nb" + std::string(40000, 'c')},
    };
    return cases;
}

TEST_F(Text, ReadingDropsCarriageReturnsAndEndsAtTheFirst1Ah) {
    for (const ReadCase& c : readCases()) {
        dostest::putFile(path(), c.raw);
        EXPECT_EQ(readAll(dos::OpenMode::ReadText), c.text) << c.raw.substr(0, 20);
        EXPECT_EQ(readByBytes(dos::OpenMode::ReadText), c.text) << c.raw.substr(0, 20);
        // The untranslated stream must return the CRs, the 1Ah and whatever follows it.
        EXPECT_EQ(readAll(dos::OpenMode::ReadBinary), c.raw) << c.raw.substr(0, 20);
    }
}

TEST_F(Text, WritingPutsACarriageReturnBeforeEveryLineFeed) {
    struct Case {
        std::string text;
        std::string raw;
    };
    // The writer doesn't look at what precedes a LF, so "\r\n" grows to "\r\r\n". A 1Ah is written
    // like any other byte; it ends a text only on reading.
    const Case cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\n", "a\r\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"ab\x1A" "cd", "ab\x1A" "cd"},
        {"\x80\xFF\n", "\x80\xFF\r\n"},
        {"x\0y"s, "x\0y"s},
        {"", ""},
        {std::string(70000, '\n'), [] {
             // Each LF takes two bytes, so 70000 characters become 140000 bytes.
             std::string raw;
             for (int i = 0; i < 70000; ++i) raw += "\r\n";
             return raw;
         }()},
    };
    for (const Case& c : cases) {
        writeAll(dos::OpenMode::WriteText, c.text);
        EXPECT_EQ(dostest::fileBytes(path()), c.raw) << c.text.substr(0, 20);
        writeByBytes(dos::OpenMode::WriteText, c.text);
        EXPECT_EQ(dostest::fileBytes(path()), c.raw) << c.text.substr(0, 20);
        // Opening for writing must empty the file: this content is often shorter than the
        // translated one before it, and leftover bytes would break the comparison.
        writeAll(dos::OpenMode::WriteBinary, c.text);
        EXPECT_EQ(dostest::fileBytes(path()), c.text) << c.text.substr(0, 20);
    }
}

// A mail file copied a character at a time from a text stream to another.
TEST_F(Text, CharacterCopyBetweenTextStreams) {
    struct Case {
        std::string original;
        std::string copy;
    };
    // The copy is not always byte for byte: lone LFs gain a CR, lone CRs vanish, and a 1Ah is lost
    // together with everything after it, so "cut\x1Ahere\r\n" leaves "cut".
    const Case cases[] = {
        {"Hello\r\nWorld\r\n", "Hello\r\nWorld\r\n"},
        {"lone\nfeeds\n", "lone\r\nfeeds\r\n"},
        {"lone\rreturn", "lonereturn"},
        {"end\x1A", "end"},
        {"cut\x1A" "here\r\n", "cut"},
        {"\x80\xC9\xCD\xBB\r\n", "\x80\xC9\xCD\xBB\r\n"},
    };
    for (const Case& c : cases) {
        dostest::putFile(dir / "MAIL2.DAT", c.original);
        dos::Result<dos::File> source = dos::openFile(dir / "MAIL2.DAT", dos::OpenMode::ReadText);
        dos::Result<dos::File> target = dos::openFile(path(), dos::OpenMode::WriteText);
        ASSERT_TRUE(source.ok() && target.ok());
        while (true) {
            const dos::Result<std::optional<std::uint8_t>> byte = source->readByte();
            ASSERT_TRUE(byte.ok());
            if (!*byte) break;
            ASSERT_TRUE(target->writeByte(**byte).ok());
        }
        ASSERT_TRUE(target->close().ok());
        EXPECT_EQ(dostest::fileBytes(path()), c.copy) << c.original;
    }
}

TEST_F(Text, ReadsANumberAsPercentD) {
    struct Case {
        std::string raw;
        std::optional<std::int32_t> number;
    };
    // Leading white space and one sign are accepted, and reading stops at the first character that
    // is no digit, so "\t\r\n 42xyz" gives 42. A value outside 32 bits gives no number instead of
    // wrapping round. The smallest value is written as -2147483647 - 1 because 2147483648 doesn't
    // fit an int.
    const Case cases[] = {
        {"3\r\n", 3},
        {"  -12\r\n", -12},
        {"+7", 7},
        {"\t\r\n 42xyz", 42},
        {"0012", 12},
        {"65539", 65539},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"", std::nullopt},
        {"\x1A" "5", std::nullopt},
        {"1\x1A" "5", 1},
    };
    for (const Case& c : cases) {
        dostest::putFile(path(), c.raw);
        dos::File file = open(dos::OpenMode::ReadText);
        const dos::Result<std::optional<std::int32_t>> number = file.readInt();
        // Text without a number is a successful read with an empty optional; an error is kept for
        // the stream itself failing.
        ASSERT_TRUE(number.ok()) << c.raw;
        EXPECT_EQ(*number, c.number) << c.raw;
    }
}

TEST_F(Text, ReadsLines) {
    struct Case {
        std::string raw;
        std::vector<std::string> lines;
    };
    // A LF ends a line and doesn't start another, so "\n\n" is two empty lines and not three. A
    // last line without its LF, such as "torn", still counts.
    const Case cases[] = {
        {"begin 1\ndone 2\n", {"begin 1", "done 2"}},
        {"begin 1\ntorn", {"begin 1", "torn"}},
        {"\n\n", {"", ""}},
        {"crlf\r\n", {"crlf\r"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        dostest::putFile(path(), c.raw);
        // Binary mode leaves the CR in place, which is why "crlf\r\n" gives "crlf\r".
        dos::File file = open(dos::OpenMode::ReadBinary);
        std::vector<std::string> lines;
        std::string line;
        while (true) {
            const dos::Result<bool> more = file.readLine(line);
            ASSERT_TRUE(more.ok());
            // False means that nothing was left to read. An empty line returns true, so the loop
            // can't take one for the end of the file.
            if (!*more) break;
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.raw;
    }
}

}  // namespace
