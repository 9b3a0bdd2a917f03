// Busy waits on the BIOS tick count and the retrace bit, and the key test.

#include "console/screen.h"
#include "platform/pc/pc.h"

namespace {

// The BIOS counts 1800B0h ticks to a day, then starts again from 0.
constexpr std::uint32_t kTicksPerDay = 0x1800B0;
constexpr std::uint8_t kTestKeystroke = 0x01;

// High word first, then low word, as the timer interrupt's count is read.
std::uint32_t readTickCount() {
    const std::uint16_t high = pc::peekWord(pc::kBiosDataSegment, pc::kTickHighWord);
    const std::uint16_t low = pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord);
    return std::uint32_t{high} << 16 | low;
}

bool reached(std::uint32_t count, std::uint32_t target) {
    const auto high = static_cast<std::int16_t>(count >> 16);
    const auto targetHigh = static_cast<std::int16_t>(target >> 16);
    return high > targetHigh || (high == targetHigh && (count & 0xFFFF) >= (target & 0xFFFF));
}

bool inRetrace() { return (pc::inPort(pc::kInputStatusPort) & pc::kRetraceBit) != 0; }

}  // namespace

void TextScreen::delayTicks(std::int16_t ticks, IdleFunction idle) {
    std::uint32_t previous = readTickCount();
    std::uint32_t target = previous + static_cast<std::uint32_t>(std::int32_t{ticks});
    for (;;) {
        const std::uint32_t count = readTickCount();
        // Midnight: the count went back to 0, so the target moves back a day
        // with it (one still before midnight wraps negative and is reached).
        // A read torn by a carry into the high word falls back by at most
        // 10000h, far less than the drop at midnight.
        if (count < previous && previous - count > kTicksPerDay / 2) target -= kTicksPerDay;
        previous = count;
        if (reached(count, target)) return;
        if (idle != nullptr) idle();
    }
}

void TextScreen::waitRetrace() {
    while (inRetrace()) {
    }
    while (!inRetrace()) {
    }
}

std::uint16_t TextScreen::keyPressed() {
    pc::Registers r;
    r.ah = kTestKeystroke;
    pc::int16h(r);
    return r.zeroFlag ? 0 : 1;
}
