// How much CPU the emulated PC's waits cost on the real clock: a program that
// polls the tick count, or the retrace bit, for about two seconds each.

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

namespace {

double cpuSeconds() {
    // RUSAGE_SELF covers the process as a whole, so time spent on helper threads counts too, in
    // user and in system mode.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double wallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::uint32_t readTicks() {
    const std::uint16_t high = pc::peekWord(pc::kBiosDataSegment, pc::kTickHighWord);
    // The high word counts steps of 65536 ticks: high 1 and low 2 give 65538.
    return std::uint32_t{high} << 16 | pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord);
}

void tickWait(int ticks) {
    const std::uint32_t target = readTicks() + static_cast<std::uint32_t>(ticks);
    while (readTicks() < target) {
    }
}

void retraceWait(int frames) {
    for (int i = 0; i < frames; ++i) {
        // Sit out a retrace already in progress, so that the second loop stops at the start of a
        // new one. Without this, one retrace could be counted for several frames.
        while (pc::inPort(pc::kInputStatusPort) & pc::kRetraceBit) {
        }
        while (!(pc::inPort(pc::kInputStatusPort) & pc::kRetraceBit)) {
        }
    }
}

template <typename Wait>
void measure(const char* what, Wait wait) {
    // The CPU readings enclose the wall readings, so CPU time used anywhere in the wall interval
    // is included.
    const double cpu0 = cpuSeconds();
    const double wall0 = wallSeconds();
    wait();
    const double wall = wallSeconds() - wall0;
    const double cpu = cpuSeconds() - cpu0;
    std::printf("%-28s wall %.3f s  cpu %.4f s  share %.2f%%\n", what, wall, cpu, 100.0 * cpu / wall);
}

}  // namespace

int main() {
    pc::machine().reset(pc::ClockKind::Real);
    // At about 18.2 ticks a second, 36 ticks take just under two seconds.
    measure("delay of 36 ticks", [] { tickWait(36); });
    measure("wait for 140 retraces", [] { retraceWait(140); });
}
