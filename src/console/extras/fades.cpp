// Fades of colours 1 to 15, one DAC level per step; colour 0, the usual
// background, is never stepped.

#include <cstddef>
#include <cstdint>

#include "console/screen.h"

namespace {

constexpr std::size_t kFirstFadedEntry = 1;

// One step of every level of colours 1 to 15 towards `to`; true when any moved.
bool stepTowards(PaletteBlock& working, const PaletteBlock& to) {
    bool changed = false;
    for (std::size_t e = kFirstFadedEntry; e < working.entries.size(); ++e) {
        for (std::size_t c = 0; c < 3; ++c) {
            std::uint8_t& level = working.entries[e][c];
            const std::uint8_t target = to.entries[e][c];
            if (level == target) continue;
            level = static_cast<std::uint8_t>(level > target ? level - 1 : level + 1);
            changed = true;
        }
    }
    return changed;
}

// Levels above 1 step down and count as a change; 1 drops to 0 without
// counting, so the pass after the last change already writes black.
bool stepDown(PaletteBlock& working) {
    bool changed = false;
    for (std::size_t e = kFirstFadedEntry; e < working.entries.size(); ++e) {
        for (std::uint8_t& level : working.entries[e]) {
            if (level > 1) {
                --level;
                changed = true;
            } else {
                level = 0;
            }
        }
    }
    return changed;
}

}  // namespace

void TextScreen::fadeToBlack(const PaletteBlock& block, std::uint16_t waitForRetrace) {
    PaletteBlock working = block;
    working.entries[0] = PaletteEntry{0, 0, 0};
    bool changed = true;
    while (changed) {
        changed = stepDown(working);
        if (waitForRetrace != 0) waitRetrace();
        setPalette(working);
    }
}

void TextScreen::fadePalette(const PaletteBlock& from, const PaletteBlock& to, std::int16_t ticks) {
    PaletteBlock working = from;
    bool changed = true;
    while (changed) {
        changed = stepTowards(working, to);
        setPalette(working);
        delayTicks(ticks);
    }
}
