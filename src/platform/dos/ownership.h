#pragma once
// Who a file belongs to and who may use it: what a file made in place of
// another takes over from it, so a run as root leaves the game's files the
// game's own.

#include <cstdint>
#include <optional>

namespace dos {

struct Ownership {
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    // The permission bits (rwx for owner, group and others); none where a
    // new file keeps the mode it was made with.
    std::optional<std::uint32_t> mode;
};

}  // namespace dos
