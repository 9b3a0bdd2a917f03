// Mail files: their names and the text copy.

#include <gtest/gtest.h>

#include <string>

#include "game_dir.h"
#include "packer/game/mail.h"
#include "packer_test.h"
#include "platform/dos/dos.h"

namespace {

using namespace gamedir;
using dos::faults;
using dos::Kind;
using packertest::PackerTest;

// Checks how a slot number becomes a mail file's name, and how the text copy treats line ends, the
// 1Ah end mark and failures. A test writes FROM.TXT, arms a fault if it wants one, calls copy()
// and then looks at the bytes in TO.TXT.
class Mail : public PackerTest {
protected:
    // Copies FROM.TXT into TO.TXT through text streams.
    dos::Status copy() {
        dos::Result<dos::File> from = dos::openFile("FROM.TXT", dos::OpenMode::ReadText);
        dos::Result<dos::File> to = dos::openFile("TO.TXT", dos::OpenMode::WriteText);
        EXPECT_TRUE(from && to);
        // Kept before the close, whose own result is dropped, so a test sees the copy's status
        // alone.
        const dos::Status copied = copyTextStream(*from, *to);
        (void)to->close();
        return copied;
    }
};

TEST(MailName, NumbersTheSlotInDecimal) {
    EXPECT_EQ(mailName(0), "MAIL0.DAT");
    EXPECT_EQ(mailName(12), "MAIL12.DAT");
    EXPECT_EQ(mailName(32767), "MAIL32767.DAT");
}

TEST_F(Mail, TheTextCopyDropsCarriageReturnsEndsAt1AhAndEndsLinesWithCrLf) {
    struct Case {
        std::string from;
        std::string to;
    };
    // Comes to 97,890 bytes, so the copy is also tried on more than 64 KB.
    std::string longText;
    for (int i = 0; i < 9000; ++i) longText += "line " + std::to_string(i) + "\r\n";
    const Case cases[] = {
        {"", ""},
        {"Hello\r\nthere\r\n", "Hello\r\nthere\r\n"},
        {"lone\nfeeds\n", "lone\r\nfeeds\r\n"},
        {"lone\rreturn\r\n", "lonereturn\r\n"},
        {"cut\r\nhere\x1A and never\r\nafter", "cut\r\nhere"},
        {"\x1A", ""},
        {"bytes \x01\xFE\xFF stay", "bytes \x01\xFE\xFF stay"},
        {longText, longText},
    };
    // TO.TXT is reused, so each copy must empty it first: 13 bytes follow 14 in the third case.
    for (const Case& c : cases) {
        putFile("FROM.TXT", c.from);
        EXPECT_TRUE(copy().ok());
        EXPECT_EQ(fileBytes("TO.TXT"), c.to) << c.from.substr(0, 20);
    }
}

TEST_F(Mail, TheTextCopyStopsAtAFailingReadOrWrite) {
    putFile("FROM.TXT", "abcdef");
    // Three bytes arrive before the fourth read fails, so each byte is read and written singly.
    faults().failNth(Kind::Read, 4);
    const dos::Status readFailed = copy();
    ASSERT_FALSE(readFailed.ok());
    EXPECT_EQ(readFailed.error().op, dos::Op::Read);
    EXPECT_EQ(fileBytes("TO.TXT"), "abc");

    // Only "a" remains; the earlier "abc" is gone.
    faults().failNth(Kind::Write, 2);
    const dos::Status writeFailed = copy();
    ASSERT_FALSE(writeFailed.ok());
    EXPECT_EQ(writeFailed.error().op, dos::Op::Write);
    EXPECT_EQ(fileBytes("TO.TXT"), "a");
}

}  // namespace
