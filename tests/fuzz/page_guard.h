#pragma once
// A copy of every byte a console operation could reach by mistake: the four
// video pages with the unused bytes after each, and a screen object's
// off-screen page and work blocks. check() compares them after the operation.

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"

namespace fuzz {

// Bit masks of what an operation may write: video page p is 1 << p.
using Areas = unsigned;
inline constexpr Areas kNothing = 0;
inline constexpr Areas kOffscreenPage = 1u << 4;
inline constexpr Areas kWorkBlocks = 1u << 5;  // regionBuffer and rotateBuffer

// The area bit of the page screen.video points at.
Areas writtenPage(const TextScreen& screen);

class PageGuard {
public:
    explicit PageGuard(const TextScreen& screen);

    // Fails naming the operation when a byte changed outside mayWrite. The
    // 96 bytes after each video page's 4000 belong to no area.
    void check(Areas mayWrite, const char* operation) const;

private:
    struct Area {
        std::string name;
        Areas bit;
        const std::uint8_t* first;
        std::size_t bytes;
        std::vector<std::uint8_t> copy;
    };
    std::vector<Area> areas_;
};

}  // namespace fuzz
