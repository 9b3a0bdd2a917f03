/*
 * Checks when the machine builds its display and what a reset undoes. Setting a display factory
 * builds nothing yet; the first visible point runs it, and that one display is then told of the
 * later moments too. Both tests work on the shared machine and end with it reset.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

namespace {

class RecordingDisplay : public pc::Display {
public:
    explicit RecordingDisplay(std::vector<pc::Moment>& log) : log_(log) {}
    void present(pc::Moment m) override { log_.push_back(m); }

private:
    std::vector<pc::Moment>& log_;
};

TEST(Machine, DisplayStartsAtTheFirstVisiblePointAndSeesEachOne) {
    std::vector<pc::Moment> log;
    int made = 0;
    pc::machine().setDisplayFactory([&](pc::Machine&) {
        ++made;
        return std::make_unique<RecordingDisplay>(log);
    });
    pc::Registers r;
    r.ah = 0x02;
    pc::int10h(r);
    pc::outPort(pc::kDacWriteIndexPort, 0);
    EXPECT_EQ(made, 0) << "BIOS calls and port writes are not seen on a screen";
    pc::inPort(pc::kInputStatusPort);
    pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord);
    r.ah = 0x01;
    pc::int16h(r);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(log, (std::vector<pc::Moment>{pc::Moment::RetraceWait, pc::Moment::TickPoll, pc::Moment::KeyTest}));
    // The factory and the display refer to log and made, so they are dropped before those locals
    // are.
    pc::machine().reset(pc::ClockKind::Virtual);
}

TEST(Machine, ResetRestoresPowerOnState) {
    // Screen memory, the key queue and the clock (one second on) are all changed first, so that
    // each expectation after the reset can fail.
    pc::farPointer(0xB800, 0)[0] = 'X';
    pc::machine().keyboard().push(0x1C0D);
    pc::machine().timing().clock().sleepUntil(1'000'000'000);
    pc::machine().reset(pc::ClockKind::Virtual);
    EXPECT_EQ(pc::farPointer(0xB800, 0)[0], 0x20);
    EXPECT_FALSE(pc::machine().keyboard().waiting());
    EXPECT_EQ(pc::machine().timing().clock().now(), 0);
}

}  // namespace
