#pragma once
// The BIOS keyboard buffer of 15 keystrokes, refilled from an unbounded queue
// of keys that have arrived (from a terminal or a test), so none is dropped.

#include <cstddef>
#include <cstdint>
#include <deque>

namespace pc {

class Keyboard {
public:
    // A keystroke arrives: scan code in the high byte, character in the low.
    void push(std::uint16_t keystroke);

    bool waiting();
    std::uint16_t peek();  // precondition: waiting()
    std::uint16_t take();  // precondition: waiting()

    std::size_t buffered() const { return buffer_.size(); }
    std::size_t pending() const { return queue_.size(); }

private:
    void refill();

    std::deque<std::uint16_t> buffer_;  // at most kKeyBufferPlaces
    std::deque<std::uint16_t> queue_;
};

}  // namespace pc
