#pragma once
// Keys read from a terminal or a pipe, decoded and put into the machine's
// keyboard.

#include "platform/display/key_decoder.h"

namespace pc {
class Keyboard;
}

namespace display {

class KeyInput {
public:
    // Escape timing as ESCDELAY asks.
    explicit KeyInput(int fd);

    // Takes what has arrived, without waiting; false once the input has ended.
    bool poll(pc::Keyboard& keyboard);

    enum class Waited { Key, Ended, Interrupted };
    // Waits until a keystroke is in the keyboard, the input ends, or a signal
    // comes. Interrupted at once while `wake` (unless -1) is readable, before
    // any further key is read; emptying it is the caller's.
    Waited wait(pc::Keyboard& keyboard, int wake = -1);

private:
    enum class Read { Bytes, Nothing, Interrupted };
    // Reads once, waiting up to `timeoutMillis` (-1: for ever) for something
    // to read.
    Read readOnce(int timeoutMillis, pc::Keyboard& keyboard, int wake);
    void push(pc::Keyboard& keyboard);

    int fd_;
    KeyDecoder decoder_;
    std::vector<Keystroke> keys_;
    bool ended_ = false;
};

}  // namespace display
