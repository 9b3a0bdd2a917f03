/*
 * Runs TextScreen's waits and key query on the simulated machine and judges them by that machine's
 * own tick count, nanosecond clock and key buffer. The Delay tests share one idle counter, cleared
 * before each test, and some pass the function that raises it into the wait. Where the starting
 * time matters, a case resets the machine and sets the time of day before it waits.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "console/screen.h"
#include "platform/pc/hardware.h"
#include "platform/pc/machine.h"

namespace {

int idleCalls = 0;
void countIdle() { ++idleCalls; }

std::uint32_t elapsed() { return pc::machine().timing().elapsedTicks(); }

class Delay : public testing::Test {
protected:
    void SetUp() override { idleCalls = 0; }
};

TEST_F(Delay, WaitsTheRequestedTicks) {
    for (std::int16_t ticks : {1, 2, 18, 91}) {
        const std::uint32_t before = elapsed();
        TextScreen::delayTicks(ticks);
        EXPECT_EQ(elapsed() - before, static_cast<std::uint32_t>(ticks)) << ticks;
    }
}

TEST_F(Delay, CallsIdleWhileWaiting) {
    TextScreen::delayTicks(3, countIdle);
    // Compared with no reading taken before it, so the count has to stand at 0 when the test
    // begins.
    EXPECT_EQ(elapsed(), 3u);
    EXPECT_GT(idleCalls, 0);
}

TEST_F(Delay, ZeroOrLessReturnsAtOnceWithoutIdle) {
    for (std::int16_t ticks : {0, -1, -18, -32768}) {
        pc::machine().reset(pc::ClockKind::Virtual);
        pc::machine().timing().setTimeOfDay(1000);
        TextScreen::delayTicks(ticks, countIdle);
        // The clock was reset this round, so even a nanosecond spent waiting would show.
        EXPECT_EQ(pc::machine().timing().clock().now(), 0) << ticks;
    }
    EXPECT_EQ(idleCalls, 0);
}

// At midnight the tick count returns to 0, below a target computed before it;
// at a carry into the high word a read (high word first) can come out torn.
TEST_F(Delay, EndsAfterTheRequestedTicksAcrossMidnightAndHighWordCarries) {
    struct Case {
        std::uint32_t start;
        std::int16_t ticks;
    };
    // From kTicksPerDay - 5 a wait of 5 ends right at midnight, from - 6 one tick short of it;
    // 0xFFFE + 5 = 0x10003 carries into the high word.
    const Case cases[] = {
        {pc::kTicksPerDay - 1, 5},    {pc::kTicksPerDay - 3, 10}, {pc::kTicksPerDay - 5, 5},
        {pc::kTicksPerDay - 6, 5},    {pc::kTicksPerDay - 2, 1000}, {0xFFFE, 5},
        {0x1FFFF, 3},
    };
    for (const Case c : cases) {
        pc::machine().reset(pc::ClockKind::Virtual);
        pc::machine().timing().setTimeOfDay(c.start);
        const std::uint32_t before = elapsed();
        TextScreen::delayTicks(c.ticks, countIdle);
        EXPECT_EQ(elapsed() - before, static_cast<std::uint32_t>(c.ticks)) << std::hex << c.start << ", " << std::dec << c.ticks;
    }
}

TEST(WaitRetrace, ReturnsAtTheStartOfTheNextRetrace) {
    TextScreen::waitRetrace();
    EXPECT_EQ(pc::machine().timing().clock().now(), pc::kRetraceStartNanos);
    TextScreen::waitRetrace();
    EXPECT_EQ(pc::machine().timing().clock().now(), pc::kFrameNanos + pc::kRetraceStartNanos)
        << "begun inside a retrace, it waits for the next one";
}

TEST(KeyPressed, TellsOfAWaitingKeyAndLeavesItInTheBuffer) {
    EXPECT_EQ(TextScreen::keyPressed(), 0);
    pc::machine().keyboard().push(0x1E61);
    EXPECT_EQ(TextScreen::keyPressed(), 1);
    // A query that took the key would answer 0 here.
    EXPECT_EQ(TextScreen::keyPressed(), 1);
    EXPECT_EQ(pc::machine().keyboard().buffered(), 1u);
    EXPECT_EQ(pc::machine().keyboard().take(), 0x1E61);
}

}  // namespace
