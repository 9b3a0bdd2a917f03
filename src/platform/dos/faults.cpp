/*
 * Keeps armed faults and actions as rules and picks those that fire on a counted call. Arming
 * turns "the n-th from now" into an absolute count; enter raises the counters and then calls
 * match, which compares the two. A rule that has fired stays in the list until reset.
 */
#include "platform/dos/faults.h"

#include <cerrno>
#include <utility>

namespace dos {

Kind Faults::counted(Kind kind) {
    switch (kind) {
    case Kind::ShortRead: return Kind::Read;
    case Kind::ShortWrite: return Kind::Write;
    default: return kind;
    }
}

void Faults::failNth(Kind kind, std::uint64_t n, Repeat repeat, int err) {
    if (err == 0) err = kind == Kind::ShortWrite ? ENOSPC : EIO;
    // With 5 reads counted, n = 1 stores 6, and the next read is matched after its count has
    // become 6.
    rules_.push_back({kind, calls(kind) + n, repeat == Repeat::FromThen, err, {}});
}

void Faults::onNth(Kind kind, std::uint64_t n, std::function<void()> action) {
    rules_.push_back({kind, calls(kind) + n, false, 0, std::move(action)});
}

std::uint64_t Faults::calls(Kind kind) const { return counts_[detail::kindIndex(counted(kind))]; }

void Faults::reset() {
    rules_.clear();
    counts_.fill(0);
}

Injected Faults::match(Kind kind) {
    Injected result;
    std::vector<std::function<void()>> actions;
    for (const Rule& rule : rules_) {
        const Kind ruleKind = counted(rule.kind);
        if (ruleKind != kind && (ruleKind != Kind::Any || !detail::countsAsAny(kind))) continue;
        const std::uint64_t count = counts_[detail::kindIndex(ruleKind)];
        if (count != rule.at && !(rule.fromThen && count > rule.at)) continue;
        if (rule.action) {
            actions.push_back(rule.action);
        } else if (!result) {
            // Tests the rule's own kind, since ruleKind has already turned a short read into a
            // read.
            const bool isShort = rule.kind == Kind::ShortRead || rule.kind == Kind::ShortWrite;
            result = {isShort ? Injected::Effect::Short : Injected::Effect::Fail, rule.err};
        }
    }
    // Run after the scan: an action may arm or reset faults itself.
    for (const auto& action : actions) action();
    return result;
}

Faults& faults() {
    static Faults instance;
    return instance;
}

}  // namespace dos
