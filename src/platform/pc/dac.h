#pragma once
// The VGA's colour look-up table: 256 registers of three 6-bit levels behind
// the index ports 3C8h (write) and 3C7h (read) and the data port 3C9h.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/pc/hardware.h"

namespace pc {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

class Dac {
public:
    Dac();

    void writeIndex(std::uint8_t index);
    void readIndex(std::uint8_t index);
    void writeData(std::uint8_t level);
    std::uint8_t readData();
    std::uint8_t state() const { return reading_ ? 0x03 : 0x00; }
    std::uint8_t index() const { return index_; }

    const Rgb& colour(int reg) const { return registers_[reg]; }

    // Told the register's number each time one takes its blue level, the last
    // of a colour: a probe for tests that follow a sequence of writes.
    using WriteWatcher = std::function<void(std::uint8_t reg)>;
    void watchWrites(WriteWatcher watcher) { watcher_ = std::move(watcher); }

private:
    std::uint8_t& component();
    void advance();

    std::array<Rgb, kDacRegisters> registers_{};
    std::uint8_t index_ = 0;
    int component_ = 0;  // 0 red, 1 green, 2 blue
    bool reading_ = false;
    WriteWatcher watcher_;
};

// The DAC register that text colour c (0 to 15) shows through in the VGA's
// default text palette: 0-5, 20, 7, then 56-63.
int textColourRegister(int c);

}  // namespace pc
