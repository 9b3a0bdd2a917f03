// Building a screen object: its blocks first, then the cursor and attribute
// that the screen shows at that moment, so output carries on from there.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console/screen.h"
#include "platform/pc/pc.h"

namespace {

// DOS's code for "insufficient memory".
constexpr int kOutOfMemoryExit = 8;

// A hardware cursor off the page has no cell beneath it: start in light grey
// on black rather than in an attribute read from outside the page.
constexpr std::uint8_t kOffPageAttr = 0x07;

// Nothing has been written yet when a block can't be had, and every operation
// relies on the blocks being there: end the program instead.
std::unique_ptr<std::uint8_t[]> obtainBlock(std::size_t bytes) {
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[bytes]());
    if (!block) {
        std::fprintf(stderr, "%s: not enough memory for a screen object's %zu-byte work block\n",
                     program_invocation_short_name, bytes);
        std::exit(kOutOfMemoryExit);
    }
    return block;
}

}  // namespace

TextScreen::TextScreen()
    : regionBuffer(obtainBlock(pageBytes)),
      rotateBuffer(obtainBlock(pageBytes)),
      formatBuffer(obtainBlock(kFormatBufferBytes)),
      offscreenPage(obtainBlock(pageBytes)),
      video(pc::farPointer(pc::kTextSegment, 0)) {
    takeOverCursor();
}

void TextScreen::restart() {
    pageCursors = {};
    cursorFollows = 1;
    savedCursor = 0;
    savedAttr = 0;
    blinkOn = 0;
    pageCursorsInUse = 1;
    writePage = 0;
    shownPage = 0;
    for (std::uint8_t* block : {regionBuffer.get(), rotateBuffer.get(), offscreenPage.get()}) {
        std::memset(block, 0, pageBytes);
    }
    std::memset(formatBuffer.get(), 0, kFormatBufferBytes);
    video = pc::farPointer(pc::kTextSegment, 0);
    takeOverCursor();
}

void TextScreen::takeOverCursor() {
    CursorInfo info{};
    readHardwareCursor(info);
    gotoXY(info.column, info.row);
    attr = cursor < pageBytes ? video[cursor + 1] : kOffPageAttr;
}

// Releases the four blocks; the screen, the cursor and its shape stay as they are.
TextScreen::~TextScreen() = default;
