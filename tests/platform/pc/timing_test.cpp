/*
 * Checks the BIOS tick count and the retrace bit against the emulated clock. On the virtual clock,
 * time stands still until a test sleeps or polls: repeated reads of an unchanged low tick word or
 * of a clear retrace bit make the clock jump to the next tick or retrace start. The polling
 * helpers therefore finish at exact nanoseconds, which the tests compare with computed boundaries.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pc/hardware.h"
#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

namespace {

using pc::Nanos;

Nanos now() { return pc::machine().timing().clock().now(); }

std::uint32_t readTicks() {
    const std::uint16_t high = pc::peekWord(pc::kBiosDataSegment, pc::kTickHighWord);
    const std::uint16_t low = pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord);
    return std::uint32_t{high} << 16 | low;
}

// The console's delay loop: a target computed once, then polled.
void delayLoop(std::int16_t ticks) {
    const std::uint32_t target = readTicks() + static_cast<std::uint32_t>(std::int32_t{ticks});
    while (true) {
        const std::uint32_t count = readTicks();
        const auto high = static_cast<std::int16_t>(count >> 16);
        const auto targetHigh = static_cast<std::int16_t>(target >> 16);
        // The low words count only when the high words are equal: with a target of 0x10002, a
        // count of 0xFFFF has the larger low word but must go on waiting.
        if (high > targetHigh || (high == targetHigh && (count & 0xFFFF) >= (target & 0xFFFF))) return;
    }
}

bool retraceBit() { return (pc::inPort(pc::kInputStatusPort) & pc::kRetraceBit) != 0; }

// Leaves a retrace already under way before looking for the next start, so a call made inside one
// does not return at once.
void waitRetrace() {
    while (retraceBit()) {
    }
    while (!retraceBit()) {
    }
}

// The first nanosecond of tick k (from midnight), as the virtual clock starts there.
Nanos tickStart(std::int64_t k) {
    // Adding kPitHz - 1 rounds up, since a boundary between two nanoseconds belongs to the later
    // one; k = 0 still gives 0.
    return (k * 1'000'000'000LL * pc::kPitDivisor + pc::kPitHz - 1) / pc::kPitHz;
}

TEST(TickCount, StartsAtMidnightOnTheVirtualClock) {
    EXPECT_EQ(readTicks(), 0u);
    EXPECT_EQ(now(), 0);
}

TEST(TickCount, DelayLoopsTakeExactlyTheRequestedTicks) {
    for (std::int16_t ticks : {1, 2, 5, 18, 100}) {
        pc::machine().reset(pc::ClockKind::Virtual);
        delayLoop(ticks);
        EXPECT_EQ(pc::machine().timing().elapsedTicks(), static_cast<std::uint32_t>(ticks)) << ticks;
        EXPECT_EQ(now(), tickStart(ticks)) << "ends at the tick boundary, " << ticks;
    }
}

TEST(TickCount, DelayFromTheMiddleOfATickEndsAtTheNthBoundary) {
    // 20 ms into tick 3 the target is 5, so the delay lasts about 90 ms, not two full ticks of
    // 110.
    pc::machine().timing().clock().sleepUntil(tickStart(3) + 20'000'000);
    delayLoop(2);
    EXPECT_EQ(now(), tickStart(5));
}

TEST(TickCount, DelaysOfZeroBetweenOtherWorkNeverWait) {
    for (int i = 0; i < 10; ++i) {
        // Each zero delay reads the low word twice. This write breaks the run of reads; without it
        // the next delay would make the third read and wait.
        pc::outPort(pc::kDacWriteIndexPort, 0);
        delayLoop(0);
    }
    EXPECT_EQ(now(), 0);
}

TEST(TickCount, FirstTwoReadsOfAValueNeverWaitTheThirdDoes) {
    pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord);
    pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord);
    EXPECT_EQ(now(), 0);
    EXPECT_EQ(pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord), 1);
    EXPECT_EQ(now(), tickStart(1));
}

TEST(TickCount, HighWordReadsNeverWait) {
    for (int i = 0; i < 10; ++i) pc::peekWord(pc::kBiosDataSegment, pc::kTickHighWord);
    EXPECT_EQ(now(), 0);
}

TEST(TickCount, WrapsToZeroAtTheEndOfTheBiosDay) {
    pc::machine().timing().setTimeOfDay(pc::kTicksPerDay - 2);
    struct Step {
        std::uint16_t high, low;
    };
    // The last count of the day is 0x1800AF, so two steps precede midnight and two follow.
    const std::vector<Step> expected = {{0x0018, 0x00AE}, {0x0018, 0x00AF}, {0x0000, 0x0000}, {0x0000, 0x0001}};
    for (const Step& step : expected) {
        // elapsedTicks shows when the tick has moved on, and the reads in the loop below are what
        // make it move.
        const std::uint32_t before = pc::machine().timing().elapsedTicks();
        // High word first, as the console reads it.
        EXPECT_EQ(pc::peekWord(pc::kBiosDataSegment, pc::kTickHighWord), step.high);
        EXPECT_EQ(pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord), step.low);
        while (pc::machine().timing().elapsedTicks() == before) pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord);
    }
}

// Far from midnight, where a product of ticks and nanoseconds no longer fits
// in 64 bits: each count is read as set, and its tick lasts exactly as long
// as the PIT makes it (54,925,401 or 54,925,402 ns).
TEST(TickCount, EveryTickOfManyDaysStartsAtItsExactNanosecond) {
    __extension__ typedef __int128 Wide;
    const auto exactStart = [](std::int64_t k) {
        return static_cast<Nanos>((Wide{k} * 1'000'000'000 * pc::kPitDivisor + pc::kPitHz - 1) / pc::kPitHz);
    };
    // The list stops at 0xFFFFFFFE because k + 1 below must fit in 32 bits.
    const std::uint32_t ticks[] = {0, 1, 2, 0xFFFF, 0x10000, 0x2A2A2A, pc::kTicksPerDay - 1, pc::kTicksPerDay,
                                   0x7FFFFFFF, 0xFFFFFFFE};
    for (const std::uint32_t k : ticks) {
        pc::machine().reset(pc::ClockKind::Virtual);
        pc::machine().timing().setTimeOfDay(k);
        EXPECT_EQ(readTicks(), k % pc::kTicksPerDay) << k;
        const Nanos before = now();
        // readTicks made the first low-word read and this is the second, so the clock stands
        // still; the third waits out the tick.
        pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord);
        EXPECT_EQ(now(), before) << k;
        EXPECT_EQ(pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord), (k + 1) % pc::kTicksPerDay & 0xFFFF) << k;
        EXPECT_EQ(now() - before, exactStart(std::int64_t{k} + 1) - exactStart(k)) << k;
    }
}

TEST(Retrace, ClearAtFrameStartThenEachWaitEndsAtTheNextRetraceStart) {
    EXPECT_FALSE(retraceBit());
    for (int frame = 0; frame < 27; ++frame) {
        waitRetrace();
        EXPECT_EQ(now(), frame * pc::kFrameNanos + pc::kRetraceStartNanos) << frame;
    }
    // 27 waits span 26 whole frames, as the first ends within frame 0, about 13.09 ms in.
    EXPECT_EQ(pc::machine().timing().elapsedFrames(), 26);
    EXPECT_NEAR(static_cast<double>(now()) / 1e6, 385.0, 1.0);
}

TEST(Retrace, AReadAfterASleepThroughTheWholeRetraceStillSeesItOnce) {
    EXPECT_FALSE(retraceBit());
    pc::machine().timing().clock().sleepUntil(pc::kRetraceEndNanos + 1'000'000);
    EXPECT_TRUE(retraceBit()) << "latched";
    EXPECT_FALSE(retraceBit()) << "never twice";
    EXPECT_FALSE(retraceBit());
    EXPECT_TRUE(retraceBit()) << "the third clear read waits for the next frame";
    EXPECT_EQ(now(), pc::kFrameNanos + pc::kRetraceStartNanos);
}

TEST(Retrace, SeveralFramesSleptThroughAreReportedOnce) {
    // The retraces of frames 0 to 4 have all passed by now and count as one; the next wait ends in
    // frame 5.
    pc::machine().timing().clock().sleepUntil(5 * pc::kFrameNanos + 1'000);
    EXPECT_TRUE(retraceBit());
    EXPECT_FALSE(retraceBit());
    waitRetrace();
    EXPECT_EQ(now(), 5 * pc::kFrameNanos + pc::kRetraceStartNanos);
}

TEST(Retrace, WaitStartedInsideARetraceWaitsForTheNextOne) {
    pc::machine().timing().clock().sleepUntil(pc::kRetraceStartNanos + 10'000);
    waitRetrace();
    EXPECT_EQ(now(), pc::kFrameNanos + pc::kRetraceStartNanos);
}

TEST(Retrace, RetraceLastsAboutSixtyFourMicroseconds) {
    EXPECT_NEAR((pc::kRetraceEndNanos - pc::kRetraceStartNanos) / 1000.0, 64.0, 1.0);
    EXPECT_NEAR(pc::kRetraceStartNanos / 1e6, 13.09, 0.01);
}

}  // namespace
