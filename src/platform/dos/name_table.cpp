#include "platform/dos/name_table.h"

namespace dos::detail {

namespace {

constexpr std::size_t kFirstCapacity = 16;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a over the folded bytes, so case twins meet in one chain.
std::uint32_t foldedHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(upper(c))) * 16777619u;
    return hash;
}

bool sameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

}  // namespace

bool NameTable::add(std::string_view name) {
    if (find(name) != slots_.size()) return true;
    if (name.find('\0') != std::string_view::npos || arena_.size() + name.size() + 1 >= kRemoved) return false;
    // Kept under 3/4 full, removed slots counted, so every probe meets an
    // empty slot; and rebuilt when removed names fill half the arena.
    if ((used_ + 1) * 4 > slots_.size() * 3 || removedBytes_ * 2 > arena_.size() + kFirstCapacity) {
        std::size_t capacity = kFirstCapacity;
        while ((live_ + 1) * 2 > capacity) capacity *= 2;
        rebuild(capacity);
    }
    const auto offset = static_cast<std::uint32_t>(arena_.size());
    arena_.append(name);
    arena_.push_back('\0');
    if (place(offset, arena_)) ++used_;
    ++live_;
    return true;
}

void NameTable::remove(std::string_view name) {
    const std::size_t at = find(name);
    if (at == slots_.size()) return;
    // The name's bytes stay in the arena until the next rebuild.
    removedBytes_ += name.size() + 1;
    slots_[at] = kRemoved;
    --live_;
}

std::vector<std::string> NameTable::matches(std::string_view name) const {
    std::vector<std::string> found;
    if (slots_.empty()) return found;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = foldedHash(name) & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
        if (slots_[i] == kRemoved) continue;
        const std::string_view held = nameAt(slots_[i]);
        if (sameFolded(held, name)) found.emplace_back(held);
    }
    return found;
}

std::string_view NameTable::nameAt(std::uint32_t offset) const { return std::string_view(arena_.data() + offset); }

std::size_t NameTable::find(std::string_view name) const {
    if (slots_.empty()) return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = foldedHash(name) & mask; slots_[i] != kEmpty; i = (i + 1) & mask) {
        if (slots_[i] != kRemoved && nameAt(slots_[i]) == name) return i;
    }
    return slots_.size();
}

// Into a table of capacity slots, with the arena holding the live names only.
void NameTable::rebuild(std::size_t capacity) {
    // Room for the live names and for the half again as many the table
    // takes before its next rebuild.
    const std::size_t liveBytes = arena_.size() - removedBytes_;
    std::string arena;
    arena.reserve(liveBytes + liveBytes / 2);
    std::vector<Slot> old(capacity, kEmpty);
    old.swap(slots_);
    for (const Slot slot : old) {
        if (slot == kEmpty || slot == kRemoved) continue;
        const auto offset = static_cast<std::uint32_t>(arena.size());
        arena.append(nameAt(slot));
        arena.push_back('\0');
        place(offset, arena);
    }
    arena_.swap(arena);
    used_ = live_;
    removedBytes_ = 0;
}

bool NameTable::place(std::uint32_t offset, const std::string& arena) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = foldedHash(std::string_view(arena.data() + offset)) & mask;
    while (slots_[i] != kEmpty && slots_[i] != kRemoved) i = (i + 1) & mask;
    const bool wasEmpty = slots_[i] == kEmpty;
    slots_[i] = offset;
    return wasEmpty;
}

}  // namespace dos::detail
