/*
 * A guard copies each watched range of bytes along with its area bit, and check compares the live
 * bytes with those copies. writtenPage gives the bit for the screen's current target, so callers
 * take both before the operation runs. The guard keeps plain pointers into video memory and the
 * screen's blocks, which must stay allocated until the last check.
 */
#include "page_guard.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "fuzz_check.h"
#include "platform/pc/hardware.h"
#include "platform/pc/machine.h"

namespace fuzz {
namespace {

constexpr std::size_t kGapBytes = pc::kPageStride - pc::kPageBytes;

}  // namespace

Areas writtenPage(const TextScreen& screen) {
    for (int p = 0; p < pc::kTextPages; ++p) {
        if (screen.video == pc::machine().video().page(p)) return 1u << p;
    }
    // A pointer to the start of no known page gives kNothing, so the operation is then allowed no
    // watched byte.
    return screen.video == screen.offscreenPage.get() ? kOffscreenPage : kNothing;
}

PageGuard::PageGuard(const TextScreen& screen) {
    const auto keep = [this](std::string name, Areas bit, const std::uint8_t* first, std::size_t bytes) {
        areas_.push_back(Area{std::move(name), bit, first, bytes, std::vector<std::uint8_t>(first, first + bytes)});
    };
    for (int p = 0; p < pc::kTextPages; ++p) {
        const std::uint8_t* page = pc::machine().video().page(p);
        keep("video page " + std::to_string(p), 1u << p, page, pc::kPageBytes);
        keep("the bytes after video page " + std::to_string(p), kNothing, page + pc::kPageBytes, kGapBytes);
    }
    keep("the off-screen page", kOffscreenPage, screen.offscreenPage.get(), screen.pageBytes);
    keep("regionBuffer", kWorkBlocks, screen.regionBuffer.get(), screen.pageBytes);
    keep("rotateBuffer", kWorkBlocks, screen.rotateBuffer.get(), screen.pageBytes);
}

void PageGuard::check(Areas mayWrite, const char* operation) const {
    for (const Area& area : areas_) {
        // kNothing is 0 and shares no bit with any mask, so the gaps after the pages are compared
        // whatever mayWrite says.
        if ((area.bit & mayWrite) != 0 || std::memcmp(area.copy.data(), area.first, area.bytes) == 0) continue;
        const auto changed = std::mismatch(area.copy.begin(), area.copy.end(), area.first).first;
        const std::string what = std::string(operation) + " changed byte " +
                                 std::to_string(changed - area.copy.begin()) + " of " + area.name;
        fail(what.c_str());
    }
}

}  // namespace fuzz
