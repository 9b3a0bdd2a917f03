#pragma once
// Fault injection for tests: the file services can be told to fail the N-th
// call of a kind, counted at this layer's own interface, so a program's
// failure paths can be run in-process. Unused, it costs a counter increment.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace dos {

// ShortRead counts the read calls and makes one deliver half of the bytes
// it asks for (of a byte, a line or a number: none), as if the file ended
// there; ShortWrite counts the write calls and makes one write half of its
// bytes, then fail. Own counts the reads and changes of owners and modes.
// Any counts every call of the other kinds but the last two, which are steps
// inside a rename, not calls of their own: NoReplace the rename that never
// replaces (failed with EINVAL it is refused, as some file systems refuse
// it), Fallback each step of the way taken then (the link, its folder's
// sync, the unlink).
enum class Kind { Open, Read, ShortRead, Write, ShortWrite, Flush, Sync, Close, Rename, Replace, Delete, Query, Lock, List, Own, Any, NoReplace, Fallback };

enum class Repeat { Once, FromThen };

namespace detail {
constexpr std::size_t kindIndex(Kind kind) { return static_cast<std::size_t>(kind); }
constexpr bool countsAsAny(Kind kind) { return kind != Kind::NoReplace && kind != Kind::Fallback; }
}  // namespace detail

// What an injected fault makes of one call. A failed call does none of its
// work (a close still lets the stream go, as a failed close does on Linux).
struct Injected {
    enum class Effect { None, Fail, Short };
    Effect effect = Effect::None;
    int err = 0;

    explicit operator bool() const { return effect != Effect::None; }
};

class Faults {
public:
    // Fails the n-th call of the kind counted from now (n = 1: the next one),
    // and with FromThen every later one too, with errno err (0: EIO, or
    // ENOSPC for a short write).
    void failNth(Kind kind, std::uint64_t n, Repeat repeat = Repeat::Once, int err = 0);
    // Runs action just before the n-th call of the kind from now does its work.
    void onNth(Kind kind, std::uint64_t n, std::function<void()> action);
    // Calls of the kind since the last reset (ShortRead and ShortWrite: reads
    // and writes).
    std::uint64_t calls(Kind kind) const;
    // No faults armed, counts back to zero.
    void reset();

    // Called by the services on entry; kind is never ShortRead, ShortWrite or Any.
    Injected enter(Kind kind) {
        ++counts_[detail::kindIndex(kind)];
        if (detail::countsAsAny(kind)) ++counts_[detail::kindIndex(Kind::Any)];
        if (rules_.empty()) return {};
        return match(kind);
    }

private:
    struct Rule {
        Kind kind;
        std::uint64_t at;  // the count of the rule's kind at which it fires
        bool fromThen;
        int err;
        std::function<void()> action;
    };

    static Kind counted(Kind kind);
    Injected match(Kind kind);

    std::array<std::uint64_t, detail::kindIndex(Kind::Fallback) + 1> counts_{};
    std::vector<Rule> rules_;
};

// The process's one injector.
Faults& faults();

}  // namespace dos
