// Video pages: a page composed out of sight and shown with one copy, and
// four video pages, each with its own cursor, flipped on display.

#include <cstdint>

#include "console/extras/key_codes.h"
#include "console/screen.h"
#include "layout.h"
#include "screens.h"

namespace tour {
namespace {

constexpr std::uint8_t kOffscreen = 4;
constexpr std::uint8_t kVideoPages = 4;
constexpr std::uint8_t kFirstLineRow = 7;
constexpr std::uint8_t kLastLineRow = 22;
constexpr std::uint8_t kPageAttrs[kVideoPages] = {0x17, 0x27, 0x47, 0x57};

void openOffscreenPage() {
    openScreen("page composed off screen",
               {{"W", "write a line out of sight"}, {"S", "show the page"}, {"Esc", "back to the menu"}});
    sayAt(3, "Lines are written to a page in memory that the display never shows.");
    sayAt(4, "S copies that whole page onto the screen at once.");
    g_screen.gotoXY(3, kFirstLineRow);
}

// One more line below the last, on the page out of sight; the first rows
// come round again once the page is full.
void writeLine(unsigned& count) {
    ++count;
    if (g_screen.whereY() > kLastLineRow) g_screen.gotoXY(3, kFirstLineRow);
    const std::uint16_t row = g_screen.whereY();
    g_screen.setAttr(kNoteAttr);
    g_screen.printMarkup("Line %u, written while the screen showed the page before it.", count);
    g_screen.gotoXY(3, static_cast<std::uint8_t>(row + 1));
}

// Page p in its own background, with a line telling where its cursor stood.
void composePage(std::uint8_t p) {
    g_screen.selectWritePage(p, 0);
    openScreen("page flipping", {{"0-3", "show that page"}, {"Space", "the next"}, {"Esc", "back to the menu"}});
    g_screen.setAttr(kPageAttrs[p]);
    g_screen.fillRect(0, 2, 80, 23, ' ');
    g_screen.gotoXY(30, 8);
    g_screen.printMarkup("@%XF@ This is video page %u ", kPageAttrs[p] >> 4u, p);
    g_screen.gotoXY(static_cast<std::uint8_t>(10 + p * 15), static_cast<std::uint8_t>(12 + p));
}

// Each page keeps its own cursor: the mark goes on from where the last one stood.
void markVisit(std::uint8_t p) {
    g_screen.selectWritePage(p, 0);
    g_screen.setAttr(static_cast<std::uint8_t>(kPageAttrs[p] | 0x0F));
    g_screen.printMarkup("%c", '*');
}

}  // namespace

void offscreenScreen() {
    g_screen.selectWritePage(kOffscreen, 0);
    openOffscreenPage();
    g_screen.showPage(kOffscreen);
    unsigned count = 0;
    for (;;) {
        const std::uint16_t key = TextScreen::readKey();
        if (key == keys::kEscape) break;
        if (key == 'w' || key == 'W') writeLine(count);
        if (key == 's' || key == 'S') g_screen.showPage(kOffscreen);
    }
    g_screen.selectWritePage(0, 1);
}

void pageFlipScreen() {
    for (std::uint8_t p = 0; p < kVideoPages; ++p) composePage(p);
    std::uint8_t shown = 0;
    g_screen.showPage(shown);
    for (;;) {
        const std::uint16_t key = TextScreen::readKey();
        if (key == keys::kEscape) break;
        if (key >= '0' && key < '0' + kVideoPages) {
            shown = static_cast<std::uint8_t>(key - '0');
        } else if (key == ' ') {
            shown = static_cast<std::uint8_t>((shown + 1) % kVideoPages);
        } else {
            continue;
        }
        markVisit(shown);
        g_screen.showPage(shown);
    }
    g_screen.selectWritePage(0, 1);
    g_screen.showPage(0);
}

}  // namespace tour
