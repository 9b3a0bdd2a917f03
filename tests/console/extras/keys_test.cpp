/*
 * Pushes raw keystrokes, scan code in the high byte and character in the low one, into the
 * simulated keyboard and checks what TextScreen makes of them. The codes readKey returns are the
 * common ground: readKeyEcho gives the same codes and also writes a cell, and askYesNo reads on
 * until a key decides. The cases of a test share one keyboard buffer, so a key left behind would
 * reach the next case.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "console/page_view.h"
#include "console/screen.h"
#include "key_script.h"

namespace {

using namespace page_view;

pc::Keyboard& keyboard() { return pc::machine().keyboard(); }

TEST(ReadKey, FoldsCharacterAndScanCodeIntoOneCode) {
    struct Case {
        std::uint16_t keystroke;
        std::uint16_t code;
    };
    // A nonzero low byte is the code itself: 0x1E61 gives 0x61, 97. With a zero low byte the code
    // is 256 plus the scan code: 0x4000 gives 256 + 64 = 320, and 0x0000 gives 256.
    for (const Case c : {Case{0x1E61, 97}, Case{0x4000, 320}, Case{0x0F00, 271}, Case{0x1C0D, 13},
                         Case{0x011B, 27}, Case{0x4700, 327}, Case{0x7900, 377}, Case{0x0000, 256},
                         Case{0x00E1, 0xE1}}) {
        keyboard().push(c.keystroke);
        EXPECT_EQ(TextScreen::readKey(), c.code) << std::hex << c.keystroke;
        EXPECT_EQ(TextScreen::keyPressed(), 0) << "the key is taken out of the buffer";
    }
}

TEST(ReadKeyEcho, EchoesTheCodesLowByteAtTheCursor) {
    struct Case {
        std::uint16_t keystroke;
        std::uint16_t code;
        std::uint8_t echo;
    };
    // 327 is 0x147, so its low byte 0x47 is echoed as 'G' although the keystroke carries no
    // character.
    for (const Case c : {Case{0x4700, 327, 'G'}, Case{0x1E61, 97, 'a'}}) {
        TextScreen screen;
        screen.gotoXY(10, 5);
        screen.setAttr(0x1E);
        keyboard().push(c.keystroke);
        EXPECT_EQ(screen.readKeyEcho(), c.code);
        EXPECT_EQ(charAt(10, 5), c.echo);
        EXPECT_EQ(attrAt(10, 5), 0x1E);
        EXPECT_EQ(hardwareCursor(), (Position{11, 5}));
    }
}

TEST(AskYesNo, AnswersOnYNOrEnterAndDropsEveryOtherKey) {
    struct Case {
        std::uint16_t defaultAnswer;
        std::vector<key_script::KeyRun> keys;
        std::uint16_t answer;
    };
    // The default is not passed through as it is: Enter on a default of 2 answers 0.
    const Case cases[] = {
        {1, {keys::kEnter}, 1},
        {0, {keys::kEnter}, 0},
        {2, {keys::kEnter}, 0},
        {0, {"y"}, 1},
        {0, {"Y"}, 1},
        {1, {"n"}, 0},
        {1, {"N"}, 0},
        {1, {keys::kAlt2, "n"}, 0},
        {0, {keys::kEscape, "x", keys::kF6, 256, keys::kEnter}, 0},
    };
    for (const Case& c : cases) {
        markRows();
        key_script::pushKeys(c.keys);
        keyboard().push(0x1E61);
        EXPECT_EQ(TextScreen::askYesNo(c.defaultAnswer), c.answer) << c.defaultAnswer;
        EXPECT_EQ(keyboard().buffered(), 1u) << "the key after the answer stays";
        // Without this the next case would read the spare key before its own.
        keyboard().take();
        for (int r = 1; r <= 25; ++r) EXPECT_TRUE(rowIsMark(r, r)) << "nothing is printed";
    }
}

}  // namespace
