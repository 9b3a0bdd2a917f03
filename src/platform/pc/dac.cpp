/*
 * Keeps the colour registers behind an auto-advancing cursor of register index and component.
 * Setting either index restarts at red; each data access, read or write, then moves one component
 * on, so three accesses cover a colour.
 */
#include "platform/pc/dac.h"

namespace pc {
namespace {

// Registers 0 to 63 hold the EGA's 64 colours: bits 0-2 add 2Ah of blue,
// green, red, bits 3-5 add 15h.
Rgb egaColour(int n) {
    auto level = [n](int bit) {
        // For n = 20 (010100b), red gets 2Ah, green 15h and blue 0.
        return static_cast<std::uint8_t>(((n >> bit) & 1) * 0x2A + ((n >> (bit + 3)) & 1) * 0x15);
    };
    return Rgb{level(2), level(1), level(0)};
}

}  // namespace

int textColourRegister(int c) {
    if (c == 6) return 20;
    return c < 8 ? c : 48 + c;
}

Dac::Dac() {
    for (int n = 0; n < 64; ++n) registers_[n] = egaColour(n);
}

void Dac::writeIndex(std::uint8_t index) {
    index_ = index;
    component_ = 0;
    reading_ = false;
}

void Dac::readIndex(std::uint8_t index) {
    index_ = index;
    component_ = 0;
    reading_ = true;
}

std::uint8_t& Dac::component() {
    Rgb& rgb = registers_[index_];
    return component_ == 0 ? rgb.red : component_ == 1 ? rgb.green : rgb.blue;
}

void Dac::advance() {
    if (++component_ == 3) {
        component_ = 0;
        // The 8-bit index wraps from 255 to 0, so it stays within the table.
        ++index_;
    }
}

void Dac::writeData(std::uint8_t level) {
    component() = level & 0x3F;
    // Both are saved first because advance() changes them.
    const bool colourDone = component_ == 2;
    const std::uint8_t reg = index_;
    advance();
    if (colourDone && watcher_) watcher_(reg);
}

std::uint8_t Dac::readData() {
    const std::uint8_t level = component();
    advance();
    return level;
}

}  // namespace pc
