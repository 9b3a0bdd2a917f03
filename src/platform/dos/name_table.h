#pragma once
// The names of one directory, found whatever their case: the names back to
// back in one arena, and an open-addressing table of their offsets keyed by
// the hash of the case-folded name, so a name costs its bytes and a few more.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos::detail {

class NameTable {
public:
    // Adds a name not yet held as spelt; false for one it can't hold (a NUL
    // in it, or an arena past what 32 bits address).
    bool add(std::string_view name);
    void remove(std::string_view name);

    // The names held that equal name but for the case of ASCII letters.
    std::vector<std::string> matches(std::string_view name) const;

    std::size_t size() const { return live_; }
    // The memory the table holds (tests).
    std::size_t bytes() const { return arena_.capacity() + slots_.capacity() * sizeof(Slot); }

private:
    // The offset of a name in the arena, where it ends with a NUL.
    using Slot = std::uint32_t;
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    static constexpr std::uint32_t kRemoved = UINT32_MAX - 1;

    std::string_view nameAt(std::uint32_t offset) const;
    // The slot holding name as spelt, or slots_.size().
    std::size_t find(std::string_view name) const;
    void rebuild(std::size_t capacity);
    // The name at offset in arena into the first free slot of its chain;
    // true when that slot was never used.
    bool place(std::uint32_t offset, const std::string& arena);

    std::string arena_;
    std::vector<Slot> slots_;  // a power of two in size, or empty
    std::size_t live_ = 0;
    std::size_t used_ = 0;  // live and removed slots
    std::size_t removedBytes_ = 0;  // of names removed since the last rebuild
};

}  // namespace dos::detail
