/*
 * Reads bytes from a descriptor, decodes them and pushes the keystrokes into the keyboard. poll()
 * and wait() both go through readOnce(), which collects the decoder's output in keys_ and empties
 * it with push(). End of input or a read error sets ended_ for good, and neither method reads
 * after that.
 */
#include "platform/display/key_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/pc/keyboard.h"

namespace display {
namespace {

constexpr KeyDecoder::Nanos kNanosPerMilli = 1'000'000;

KeyDecoder::Nanos monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

}  // namespace

KeyInput::KeyInput(int fd) : fd_(fd), decoder_(escapeWaitOf(std::getenv("ESCDELAY"))) {}

bool KeyInput::poll(pc::Keyboard& keyboard) {
    while (!ended_ && readOnce(0, keyboard, -1) == Read::Bytes) {
    }
    return !ended_;
}

KeyInput::Waited KeyInput::wait(pc::Keyboard& keyboard, int wake) {
    for (;;) {
        // Tested before ended_, so keystrokes settled at the end of the input are still reported.
        if (keyboard.waiting()) return Waited::Key;
        if (ended_) return Waited::Ended;
        const KeyDecoder::Nanos deadline = decoder_.deadline();
        int timeout = -1;
        // The division truncates, so 1 is added to avoid waking before the deadline: 2.5 ms left
        // gives 3. A deadline 5 ms past gives -4, raised to 0 because a negative timeout would
        // wait for ever.
        if (deadline >= 0) timeout = std::max(0, static_cast<int>((deadline - monotonicNow()) / kNanosPerMilli + 1));
        if (readOnce(timeout, keyboard, wake) == Read::Interrupted) return Waited::Interrupted;
    }
}

// Where nothing is there to read, a lone Escape may have waited long enough.
KeyInput::Read KeyInput::readOnce(int timeoutMillis, pc::Keyboard& keyboard, int wake) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {wake, POLLIN, 0}};
    const int ready = ::poll(p, 2, timeoutMillis);
    if (ready < 0 && errno == EINTR) return Read::Interrupted;
    // Comes before the read, so bytes on fd_ stay there for the next call.
    if (ready > 0 && (p[1].revents & POLLIN) != 0) return Read::Interrupted;
    if (ready == 0) {
        decoder_.expire(monotonicNow(), keys_);
        push(keyboard);
        return Read::Nothing;
    }
    char bytes[256];
    const ssize_t got = ready < 0 ? -1 : ::read(fd_, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) return Read::Interrupted;
    if (got < 0 && errno == EAGAIN) return Read::Nothing;
    if (got <= 0) {
        decoder_.finish(keys_);
        ended_ = true;
        push(keyboard);
        return Read::Nothing;
    }
    decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(got)), monotonicNow(), keys_);
    push(keyboard);
    return Read::Bytes;
}

void KeyInput::push(pc::Keyboard& keyboard) {
    for (Keystroke k : keys_) keyboard.push(k);
    keys_.clear();
}

}  // namespace display
