/*
 * Checks the decoder that turns the bytes a terminal sends into BIOS keystrokes, scan code in the
 * high byte and character in the low one. Bytes go in through feed with a time in nanoseconds, and
 * keys are appended to the caller's list. An Escape may be a key by itself or the start of a
 * sequence, so it waits until more bytes, expire at the deadline or finish settles it. The tables
 * of byte strings go through decode, which feeds once and finishes; the timing tests drive the
 * clock by hand with feed and expire.
 */
#include "platform/display/key_decoder.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace {

using display::Keystroke;
using Keys = std::vector<Keystroke>;

// Keys are compared as text so that a failure shows readable codes: {0x1E61, 0x3062} becomes "1E61
// 3062 ".
std::string hex(const Keys& keys) {
    std::ostringstream out;
    for (Keystroke k : keys) out << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << k << ' ';
    return out.str();
}

// Every input arrives in one read, and then the input ends.
Keys decode(std::string_view bytes) {
    display::KeyDecoder decoder;
    Keys keys;
    decoder.feed(bytes, 0, keys);
    decoder.finish(keys);
    return keys;
}

struct Case {
    const char* bytes;
    Keys keys;
};

void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(hex(decode(c.bytes)), hex(c.keys)) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyDecoder, PrintableCharactersWithTheirScanCodes) {
    expectAll({
        {"a", {0x1E61}}, {"A", {0x1E41}}, {"z", {0x2C7A}}, {"1", {0x0231}}, {"!", {0x0221}},
        {"0", {0x0B30}}, {" ", {0x3920}}, {"~", {0x297E}}, {"\\", {0x2B5C}}, {"|", {0x2B7C}},
        {"/", {0x352F}}, {"?", {0x353F}}, {"=", {0x0D3D}}, {"\"", {0x2822}}, {"q", {0x1071}},
        {"ab", {0x1E61, 0x3062}},
    });
}

// Carriage return and line feed both give Enter, and 7F and 08 both give Backspace. A control
// letter keeps the scan code of its letter: 01 gives 1E01, on the key of "a".
TEST(KeyDecoder, ControlKeys) {
    expectAll({
        {"\r", {0x1C0D}},   {"\n", {0x1C0D}},   {"\x7F", {0x0E08}}, {"\x08", {0x0E08}}, {"\t", {0x0F09}},
        {"\x01", {0x1E01}}, {"\x03", {0x2E03}}, {"\x19", {0x1519}}, {"\x1A", {0x2C1A}}, {"\x13", {0x1F13}},
        {"\x11", {0x1011}}, {"\x1D", {0x1B1D}},
    });
    // The table's const char* would end at the zero byte, so this one is passed with its length.
    EXPECT_EQ(hex(decode(std::string_view("\0", 1))), hex({0x0300}));
}

// Keys without a character have 0 in the low byte. Terminals spell the same key differently: Home
// comes as "[H", "OH", "[1~" or "[7~" after the Escape, and each gives 4700.
TEST(KeyDecoder, CsiAndSs3Keys) {
    expectAll({
        {"\x1b[A", {0x4800}},    {"\x1b[B", {0x5000}},    {"\x1b[C", {0x4D00}},    {"\x1b[D", {0x4B00}},
        {"\x1bOA", {0x4800}},    {"\x1bOD", {0x4B00}},    {"\x1b[H", {0x4700}},    {"\x1b[F", {0x4F00}},
        {"\x1bOH", {0x4700}},    {"\x1bOF", {0x4F00}},    {"\x1b[1~", {0x4700}},   {"\x1b[4~", {0x4F00}},
        {"\x1b[7~", {0x4700}},   {"\x1b[8~", {0x4F00}},   {"\x1b[2~", {0x5200}},   {"\x1b[3~", {0x5300}},
        {"\x1b[5~", {0x4900}},   {"\x1b[6~", {0x5100}},   {"\x1b[Z", {0x0F00}},
        {"\x1bOP", {0x3B00}},    {"\x1bOQ", {0x3C00}},    {"\x1bOR", {0x3D00}},    {"\x1bOS", {0x3E00}},
        {"\x1b[11~", {0x3B00}},  {"\x1b[15~", {0x3F00}},  {"\x1b[17~", {0x4000}},  {"\x1b[21~", {0x4400}},
        {"\x1b[23~", {0x8500}},  {"\x1b[24~", {0x8600}},
        {"\x1b[[A", {0x3B00}},   {"\x1b[[C", {0x3D00}},   {"\x1b[[E", {0x3F00}},
    });
}

// The modifier is 1 plus 1 for Shift, 2 for Alt and 4 for Control, so 5 is Control and 6 is Shift
// with Control, which gives the same 7300 for Left as Control alone. Shift leaves Up as it is,
// while F1 has its own codes: 5400 with Shift, 5E00 with Control and 6800 with Alt.
TEST(KeyDecoder, ModifierParameters) {
    expectAll({
        {"\x1b[1;5D", {0x7300}},  {"\x1b[1;5C", {0x7400}},  {"\x1b[1;5H", {0x7700}},  {"\x1b[1;5F", {0x7500}},
        {"\x1b[5;5~", {0x8400}},  {"\x1b[6;5~", {0x7600}},  {"\x1b[1;2A", {0x4800}},  {"\x1b[1;2P", {0x5400}},
        {"\x1b[1;5P", {0x5E00}},  {"\x1b[1;3P", {0x6800}},  {"\x1b[15;2~", {0x5800}}, {"\x1b[21;5~", {0x6700}},
        {"\x1b[24;3~", {0x8C00}}, {"\x1b[23;2~", {0x8700}}, {"\x1bO5P", {0x5E00}},    {"\x1b[1;6D", {0x7300}},
        {"\x1b[1;3A", {}},        {"\x1b[1;5A", {}},        {"\x1b[3;5~", {}},  // not given by service 00h
    });
}

// The literals are split because a hexadecimal escape takes in all hex digits that follow: "\x1b1"
// would be one character. Alt keys carry no character, so Alt-1 is 7800.
TEST(KeyDecoder, AltKeysAreEscapeThenTheKey) {
    expectAll({
        {"\x1b" "1", {0x7800}}, {"\x1b" "9", {0x8000}}, {"\x1b" "0", {0x8100}}, {"\x1b" "a", {0x1E00}},
        {"\x1b" "X", {0x2D00}}, {"\x1b" "-", {0x8200}}, {"\x1b\x7F", {0x0E00}}, {"\x1b\r", {0x1C00}},
        {"\x1b" "O", {0x1800}},  // nothing after it: Alt-O, not an unfinished SS3
        {"\x1b" ",", {}},
    });
}

TEST(KeyDecoder, Utf8ToCp437OrDropped) {
    expectAll({
        {"\xC3\xA9", {0x0082}},                     // é
        {"\xE2\x96\x91", {0x00B0}},                 // ░
        {"\xE2\x82\xAC", {}},                       // € has no CP437 code
        {"\xF0\x9F\x98\x80x", {0x2D78}},            // nor an emoji
        {"\xC3" "a", {0x1E61}},                     // a broken character is dropped, not what follows
        {"\x80\xBF" "b", {0x3062}},                 // stray continuation bytes
    });
}

// The "x" after a sequence shows where it ended: a decoder that gave up early would turn the rest
// of the sequence into typed keys.
TEST(KeyDecoder, UnknownAndMalformedSequencesAreDroppedWhole) {
    expectAll({
        {"\x1b[99~x", {0x2D78}},
        {"\x1b[1;5Xx", {0x2D78}},
        {"\x1b[?1;2cx", {0x2D78}},           // a terminal's reply
        {"\x1b[<0;10;5Mx", {0x2D78}},        // a mouse report
        {"\x1b[123456789012345678901~x", {0x2D78}},
        {"\x1b[[Zx", {0x2D78}},
        {"\x1b[12\rx", {0x1C0D, 0x2D78}},    // a control byte breaks the sequence off
        {"\x1b[12\x1b[A", {0x4800}},         // so does a new Escape
        {"\x1b[1", {}},                      // unfinished at the end
    });
}

TEST(KeyDecoder, LoneEscapeAfterTheWait) {
    display::KeyDecoder decoder;
    Keys keys;
    decoder.feed("\x1b", 1000, keys);
    EXPECT_EQ(decoder.deadline(), 1000 + display::KeyDecoder::kDefaultEscapeWait);
    // One nanosecond before the deadline nothing happens; at the deadline itself the Escape
    // becomes a key, and -1 then says that nothing is waiting.
    decoder.expire(1000 + display::KeyDecoder::kDefaultEscapeWait - 1, keys);
    EXPECT_TRUE(keys.empty());
    decoder.expire(1000 + display::KeyDecoder::kDefaultEscapeWait, keys);
    EXPECT_EQ(hex(keys), hex({0x011B}));
    EXPECT_EQ(decoder.deadline(), -1);
    decoder.feed("a", 2'000'000'000, keys);
    EXPECT_EQ(hex(keys), hex({0x011B, 0x1E61}));
}

// An arrow whose bytes come 40 ms apart over a slow link.
TEST(KeyDecoder, ASequenceWithinTheWaitIsThatSequence) {
    display::KeyDecoder decoder;
    Keys keys;
    decoder.feed("\x1b", 0, keys);
    // Had the wait run out here, the result would be Escape, "[" and "B".
    decoder.expire(40'000'000, keys);
    decoder.feed("[B", 40'000'000, keys);
    EXPECT_EQ(hex(keys), hex({0x5000}));
}

// A plain number is taken as milliseconds and capped at 60 seconds, with 0 allowed. The other
// values here give the default of 100 ms, so "25ms" isn't read as 25.
TEST(KeyDecoder, EscapeWaitFromEscdelayInMilliseconds) {
    struct Case {
        const char* escDelay;
        display::Nanos wait;
    };
    const Case cases[] = {
        {nullptr, 100'000'000}, {"", 100'000'000},  {"250", 250'000'000},      {"0", 0},
        {"25ms", 100'000'000},  {"-5", 100'000'000}, {"99999999999999", 60'000'000'000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(display::escapeWaitOf(c.escDelay), c.wait) << (c.escDelay ? c.escDelay : "(unset)");
    }
    display::KeyDecoder decoder(display::escapeWaitOf("250"));
    Keys keys;
    decoder.feed("\x1b", 0, keys);
    EXPECT_EQ(decoder.deadline(), 250'000'000);
}

// The second Escape settles the first as a key and may itself begin a sequence, here Up.
TEST(KeyDecoder, EscapeTwiceIsTwoEscapes) {
    EXPECT_EQ(hex(decode("\x1b\x1b")), hex({0x011B, 0x011B}));
    EXPECT_EQ(hex(decode("\x1b\x1b[A")), hex({0x011B, 0x4800}));
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
    struct Split {
        std::vector<std::string> reads;
        Keys keys;
    };
    const Split splits[] = {
        {{"\x1b", "[", "A"}, {0x4800}},
        {{"\x1b[1;", "5D"}, {0x7300}},
        {{"\x1b[1", "5~"}, {0x3F00}},
        {{"\x1b[", "[B"}, {0x3C00}},
        {{"\x1b", "1"}, {0x7800}},
        {{"\xE2\x96", "\x91"}, {0x00B0}},
        {{"a\x1b", "OP", "b"}, {0x1E61, 0x3B00, 0x3062}},
    };
    for (const Split& s : splits) {
        display::KeyDecoder decoder;
        Keys keys;
        // Each read comes 1 ms after the one before: within the wait.
        display::KeyDecoder::Nanos now = 0;
        for (const std::string& read : s.reads) {
            decoder.feed(read, now, keys);
            // Moves the clock on and gives the decoder the chance to time out, which must not
            // happen yet. finish isn't called, so the keys have to come out without the input
            // ending.
            decoder.expire(now += 1'000'000, keys);
        }
        EXPECT_EQ(hex(keys), hex(s.keys)) << testing::PrintToString(s.reads);
    }
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedAfterTheWait) {
    display::KeyDecoder decoder;
    Keys keys;
    decoder.feed("\x1b[1;5", 0, keys);
    decoder.expire(display::KeyDecoder::kDefaultEscapeWait, keys);
    decoder.feed("Dx", display::KeyDecoder::kDefaultEscapeWait + 1, keys);
    EXPECT_EQ(hex(keys), hex({0x2044, 0x2D78})) << "the rest is taken as typed";
}

}  // namespace
