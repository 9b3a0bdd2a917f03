// Every test starts on a freshly reset emulated PC on the virtual clock, and a
// key read that can never be satisfied fails the test instead of ending it.

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/pc/machine.h"

namespace {

class ResetMachine : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { pc::machine().reset(pc::ClockKind::Virtual); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    pc::machine().setKeysExhaustedHandler(
        [] { throw std::runtime_error("a key was read, and none can ever come"); });
    testing::UnitTest::GetInstance()->listeners().Append(new ResetMachine);
    return RUN_ALL_TESTS();
}
