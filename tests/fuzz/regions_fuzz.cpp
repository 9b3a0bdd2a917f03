// The page and region operations with any arguments, in any order: each may
// write only the page being written (or, showing the off-screen page, the
// page shown) and its work blocks; fillCells only the page or block its
// pointer lies in.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/rect.h"
#include "console/screen.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "page_guard.h"
#include "platform/pc/hardware.h"
#include "platform/pc/machine.h"

namespace {

using fuzz::Areas;

// A byte modulo Count picks the operation: with Count at 16, byte 18 gives 2, Slide. Adding or
// moving an entry changes what stored inputs do.
enum class Op : std::uint8_t {
    SelectWritePage,
    ShowPage,
    Slide,
    Rotate,
    ScrollDown,
    ScrollUp,
    Clear,
    FillRect,
    SaveRect,
    RestoreRect,
    FillCells,
    GotoXY,
    SaveCursor,
    RestoreCursor,
    PageByte,
    PutCell,
    Count
};

// Each operation copies and compares all the areas, so this bounds the cost of a long input; bytes
// after the 64th operation stay unread.
constexpr std::size_t kMaxOps = 64;

struct Rect {
    std::uint16_t x1, y1, x2, y2;
};

// The corners are neither ordered nor clipped: x1 may exceed x2, and each may be as large as
// 65535.
Rect rect(fuzz::Input& in) {
    Rect r{};
    r.x1 = in.word();
    r.y1 = in.word();
    r.x2 = in.word();
    r.y2 = in.word();
    return r;
}

// The bytes saveRect and restoreRect take for r: its part on the page.
std::vector<std::uint8_t> bufferFor(const Rect& r, const TextScreen& screen) {
    // The vector has just the clipped size, so a copy that runs over it leaves the heap block,
    // where the sanitizers can see it.
    const CellRect cut = clipToPage({r.x1, r.y1, r.x2, r.y2}, screen.columns, screen.rows);
    return std::vector<std::uint8_t>(TextScreen::rectBytes(cut.x1, cut.y1, cut.x2, cut.y2));
}

// A pointer into one of the video pages (or the bytes after one) or one of the
// screen's page-sized blocks, and the area it lies in.
struct Target {
    std::uint8_t* first;
    Areas area;
};

// For video memory the offset counts from page 0 across all pages and gaps. With a stride of 4096,
// offset 4100 is byte 4 of page 1 and gives 1 << 1, while offset 4050 lies behind the 4000 bytes
// of page 0 and gives kNothing.
Target fillTarget(fuzz::Input& in, TextScreen& screen) {
    const std::uint8_t which = in.byte() % 4;
    const std::uint16_t offset = in.word();
    if (which == 0) {
        const std::size_t at = offset % (pc::kTextPages * pc::kPageStride);
        const bool onPage = at % pc::kPageStride < pc::kPageBytes;
        return {pc::machine().video().page(0) + at, onPage ? 1u << (at / pc::kPageStride) : fuzz::kNothing};
    }
    std::uint8_t* blocks[] = {screen.offscreenPage.get(), screen.regionBuffer.get(), screen.rotateBuffer.get()};
    // which is 1 to 3 here, hence the index less one. The modulo keeps the start inside the block
    // but may leave it one byte before the end.
    return {blocks[which - 1] + offset % screen.pageBytes, which == 1 ? fuzz::kOffscreenPage : fuzz::kWorkBlocks};
}

// The word is cast unchecked, so the direction isn't limited to the named ones.
SlideDirection direction(fuzz::Input& in) { return static_cast<SlideDirection>(in.word()); }

// Runs one operation and says what it may have written.
Areas run(Op op, fuzz::Input& in, TextScreen& screen) {
    const Areas written = fuzz::writtenPage(screen);
    switch (op) {
    case Op::SelectWritePage: {
        // Read in its own statement because C++ leaves the order of evaluating call arguments
        // open; two reads in one call could swap between compilers.
        const std::uint8_t page = in.byte();
        screen.selectWritePage(page, in.byte());
        return fuzz::kNothing;
    }
    case Op::ShowPage: {
        const std::uint8_t page = in.byte();
        // Taken before the call, since showPage may change shownPage and the mask must name the
        // page that was shown.
        const Areas shown = 1u << screen.shownPage;
        screen.showPage(page);
        // Page 4 is the off-screen page, the one choice that may write to video memory; with any
        // other number nothing watched may change.
        return page == 4 ? shown : fuzz::kNothing;
    }
    case Op::Slide:
    case Op::Rotate: {
        const Rect r = rect(in);
        const std::uint16_t n = in.word();
        const SlideDirection d = direction(in);
        if (op == Op::Slide) {
            screen.slideRegion(r.x1, r.y1, r.x2, r.y2, n, d);
        } else {
            screen.rotateRegion(r.x1, r.y1, r.x2, r.y2, n, d);
        }
        // One bit covers both regionBuffer and rotateBuffer, so a change to either passes for both
        // operations.
        return written | fuzz::kWorkBlocks;
    }
    case Op::ScrollDown: screen.scrollDown(in.word()); return written;
    case Op::ScrollUp: screen.scrollUp(in.word()); return written;
    case Op::Clear: screen.clearScreen(); return written;
    case Op::FillRect: {
        const Rect r = rect(in);
        screen.fillRect(r.x1, r.y1, r.x2, r.y2, in.byte());
        return written;
    }
    case Op::SaveRect: {
        const Rect r = rect(in);
        std::vector<std::uint8_t> buffer = bufferFor(r, screen);
        screen.saveRect(r.x1, r.y1, r.x2, r.y2, buffer.data());
        // The cells go to the local buffer, which the guard doesn't watch, so no watched byte may
        // change.
        return fuzz::kNothing;
    }
    case Op::RestoreRect: {
        const Rect r = rect(in);
        std::vector<std::uint8_t> buffer = bufferFor(r, screen);
        for (std::uint8_t& b : buffer) b = in.byte();
        screen.restoreRect(r.x1, r.y1, r.x2, r.y2, buffer.data());
        return written;
    }
    case Op::FillCells: {
        const Target target = fillTarget(in, screen);
        const std::uint8_t ch = in.byte();
        // The count is any word, so the fill can be asked to run past its page or block; the
        // returned mask still allows only the area it starts in.
        screen.fillCells(target.first, ch, in.word());
        return target.area;
    }
    case Op::GotoXY: {
        const std::uint8_t column = in.byte();
        screen.gotoXY(column, in.byte());
        return fuzz::kNothing;
    }
    case Op::SaveCursor: screen.saveCursor(); return fuzz::kNothing;
    case Op::RestoreCursor: screen.restoreCursor(); return fuzz::kNothing;
    case Op::PageByte: (void)screen.pageByte(in.word()); return fuzz::kNothing;
    case Op::PutCell: screen.putCell(in.byte()); return written;
    // The modulo in the caller never yields Count.
    case Op::Count: break;
    }
    return fuzz::kNothing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::freshConsole();
    fuzz::Input in(data, size);
    for (std::size_t i = 0; i < kMaxOps && in.left() > 0; ++i) {
        const auto op = static_cast<Op>(in.byte() % static_cast<std::uint8_t>(Op::Count));
        // A new guard each round takes the earlier operations' writes as its starting point, so a
        // failure belongs to the operation just run.
        const fuzz::PageGuard guard(g_screen);
        const Areas mayWrite = run(op, in, g_screen);
        guard.check(mayWrite, "a page or region operation");
    }
    return 0;
}
