// Which page the object writes to and which one the display shows, with one
// remembered cursor per video page and one kept by saveCursor.

#include <cstdint>
#include <cstring>

#include "console/screen.h"
#include "platform/pc/pc.h"

namespace {

constexpr std::uint8_t kVideoPages = 4;
constexpr std::uint8_t kOffscreen = 4;
constexpr std::uint16_t kPageSegmentStep = 0x100;
constexpr std::uint8_t kSelectDisplayPage = 0x05;

std::uint8_t* videoPage(std::uint8_t page) {
    return pc::farPointer(static_cast<std::uint16_t>(pc::kTextSegment + page * kPageSegmentStep), 0);
}

}  // namespace

// A page above 4 takes only the follow setting: the written page, its
// pointer and the cursors stay, so pageCursors is never indexed past page 3.
void TextScreen::selectWritePage(std::uint8_t page, std::uint8_t follow) {
    cursorFollows = follow != 0 ? 1 : 0;
    if (page < kVideoPages) {
        if (pageCursorsInUse == 1) pageCursors[writePage] = cursor;
        video = videoPage(page);
        if (pageCursorsInUse == 1) cursor = pageCursors[page];
        pageCursorsInUse = 1;
        writePage = page;
    } else if (page == kOffscreen) {
        video = offscreenPage.get();
        pageCursorsInUse = 0;
        cursorFollows = 0;
        writePage = kOffscreen;
    }
}

void TextScreen::showPage(std::uint8_t page) {
    if (page < kVideoPages) {
        pc::Registers r;
        r.ah = kSelectDisplayPage;
        r.al = page;
        pc::int10h(r);
        shownPage = page;
        if (shownPage == writePage) cursorFollows = 1;
    } else if (page == kOffscreen) {
        selectWritePage(shownPage, 0);
        std::memcpy(video, offscreenPage.get(), pageBytes);
        selectWritePage(kOffscreen, 0);
    }
}

void TextScreen::saveCursor() { savedCursor = cursor; }

void TextScreen::restoreCursor() {
    cursor = savedCursor;
    syncCursor();
    savedCursor = 0;
}
