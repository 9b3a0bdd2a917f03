// A screen object whose blocks can't be had ends the program with a message.
// Its allocations are made to fail by replacing this test program's
// non-throwing array new.

#include <gtest/gtest.h>

#include <new>

#include "console/screen.h"

namespace {
bool failAllocations = false;
}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (failAllocations) return nullptr;
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

TEST(TextScreenAllocation, AFailedBlockEndsTheProgramWithAMessage) {
    EXPECT_EXIT(
        {
            failAllocations = true;
            TextScreen screen;
        },
        testing::ExitedWithCode(8), "not enough memory for a screen object's 4000-byte work block");
}

}  // namespace
