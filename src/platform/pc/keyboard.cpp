/*
 * Passes keystrokes through two queues in arrival order: push and take both end in refill, so keys
 * stay in queue_ only while buffer_ is full.
 */
#include "platform/pc/keyboard.h"

#include "platform/pc/hardware.h"

namespace pc {

void Keyboard::push(std::uint16_t keystroke) {
    queue_.push_back(keystroke);
    refill();
}

void Keyboard::refill() {
    while (buffer_.size() < kKeyBufferPlaces && !queue_.empty()) {
        buffer_.push_back(queue_.front());
        queue_.pop_front();
    }
}

bool Keyboard::waiting() { return !buffer_.empty(); }

std::uint16_t Keyboard::peek() { return buffer_.front(); }

std::uint16_t Keyboard::take() {
    const std::uint16_t key = buffer_.front();
    buffer_.pop_front();
    refill();
    return key;
}

}  // namespace pc
