/*
 * Checks the emulated keyboard interrupt with keys pushed straight into the machine. Service 0x01
 * shows the first key and leaves it, with the zero flag set when there is none; service 0x00 takes
 * it. A read with nothing to come runs the keys-exhausted handler, which throws or exits.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

namespace {

pc::Registers call16(std::uint8_t service) {
    pc::Registers r;
    r.ah = service;
    pc::int16h(r);
    return r;
}

TEST(KeyboardBios, TestLeavesTheKeyAndReadTakesIt) {
    pc::machine().keyboard().push(0x1E61);
    for (int i = 0; i < 2; ++i) {
        const pc::Registers test = call16(0x01);
        EXPECT_FALSE(test.zeroFlag);
        EXPECT_EQ(test.ax(), 0x1E61);
    }
    EXPECT_EQ(call16(0x00).ax(), 0x1E61);
    EXPECT_TRUE(call16(0x01).zeroFlag);
}

TEST(KeyboardBios, BufferHoldsFifteenAndIsRefilledWithNothingDropped) {
    pc::Keyboard& keyboard = pc::machine().keyboard();
    for (std::uint16_t k = 1; k <= 40; ++k) keyboard.push(k);
    EXPECT_EQ(keyboard.buffered(), 15u);
    EXPECT_EQ(keyboard.pending(), 25u);
    for (std::uint16_t k = 1; k <= 40; ++k) {
        ASSERT_EQ(call16(0x00).ax(), k);
        // Up to k = 25 a pending key replaces the one taken, so 15 remain; k = 26 leaves 14.
        EXPECT_EQ(keyboard.buffered(), std::min<std::size_t>(15, 40 - k));
    }
}

TEST(KeyboardBios, AReadThatCanNeverBeSatisfiedFailsTheTest) {
    EXPECT_THROW(call16(0x00), std::runtime_error);
}

TEST(KeyboardBiosDeathTest, AReadThatCanNeverBeSatisfiedEndsTheProgramWithCode3) {
    // This style runs the statement in a re-executed test program, so the exiting handler set
    // there does not reach this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            pc::machine().setKeysExhaustedHandler(pc::exitForLackOfKeys);
            call16(0x00);
        },
        testing::ExitedWithCode(3), "key that can never come");
}

}  // namespace
