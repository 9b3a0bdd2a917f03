/*
 * Keeps one process-wide deadline, set by setWaitLimit, that the retry loops calling
 * pauseBeforeRetry share.
 */
#include "packer/base/waiting.h"

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Short enough that a run follows a closing game at once, long enough to cost nothing.
constexpr auto kPoll = std::chrono::milliseconds(100);

struct Limit {
    std::int64_t seconds = 0;
    Clock::time_point deadline;
};

std::optional<Limit>& limit() {
    static std::optional<Limit> set;
    return set;
}

}  // namespace

// Zero seconds still sets a limit, but its deadline has come by the first pause, which then
// returns false.
void setWaitLimit(std::optional<std::int64_t> seconds) {
    if (!seconds) {
        limit().reset();
        return;
    }
    limit() = Limit{*seconds, Clock::now() + std::chrono::seconds(*seconds)};
}

std::optional<std::int64_t> waitLimit() {
    if (!limit()) return std::nullopt;
    return limit()->seconds;
}

bool pauseBeforeRetry() {
    if (!limit()) return false;
    const Clock::time_point now = Clock::now();
    if (now >= limit()->deadline) return false;
    // With 30 ms left it sleeps about 30 ms, not 100, and still returns true, so the caller gets
    // one last try at the deadline.
    std::this_thread::sleep_for(std::min<Clock::duration>(kPoll, limit()->deadline - now));
    return true;
}
