// Blocking key reads and the yes/no question.

#include "console/extras/key_codes.h"
#include "console/screen.h"
#include "platform/pc/pc.h"

namespace {

constexpr std::uint8_t kReadKeystroke = 0x00;

}  // namespace

// The BIOS stores a character byte of zero for keys without a character.
std::uint16_t TextScreen::readKey() {
    pc::Registers r;
    r.ah = kReadKeystroke;
    pc::int16h(r);
    if (r.al != 0) return r.al;
    return static_cast<std::uint16_t>(keys::kNoCharacter + r.ah);
}

// A key without a character echoes as the character whose code is its scan code.
std::uint16_t TextScreen::readKeyEcho() {
    const std::uint16_t key = readKey();
    putChar(static_cast<std::uint8_t>(key));
    return key;
}

// Codes above 255 are dropped whole, so Alt-2 (scan code 79h, the code of 'y')
// is no answer.
std::uint16_t TextScreen::askYesNo(std::uint16_t defaultAnswer) {
    for (;;) {
        switch (readKey()) {
        case 'Y':
        case 'y':
            return 1;
        case 'N':
        case 'n':
            return 0;
        case keys::kEnter:
            return defaultAnswer == 1 ? 1 : 0;
        default:
            break;
        }
    }
}
