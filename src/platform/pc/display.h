#pragma once
// What the machine tells the display that shows it, and what it asks of it.

#include <functional>
#include <memory>

namespace pc {

class Machine;

// The points where a real screen would have been seen.
enum class Moment { RetraceWait, TickPoll, KeyTest, KeyRead, Exit };

class Display {
public:
    virtual ~Display() = default;
    Display() = default;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // The program stands at a point where a real screen is seen.
    virtual void present(Moment) {}
    // Puts keystrokes that have arrived into the machine's keyboard, without waiting.
    virtual void pollKeys() {}
    // Waits until a keystroke has been put into the keyboard; false when none
    // can ever come.
    virtual bool awaitKeys() { return false; }
    // Process exit: the last picture of the page, and whatever must be undone.
    virtual void finish() {}
};

using DisplayFactory = std::function<std::unique_ptr<Display>(Machine&)>;

}  // namespace pc
