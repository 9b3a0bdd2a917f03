/*
 * Holds the text pages, filled at first with blanks of attribute 07h, and the cursor, page and
 * blink state that BIOS calls change. Out-of-range pages and unknown services are ignored.
 */
#include "platform/pc/video.h"

namespace pc {

Video::Video() {
    for (std::size_t i = 0; i < memory_.size(); i += 2) {
        memory_[i] = 0x20;
        memory_[i + 1] = 0x07;
    }
}

std::uint8_t* Video::farPointer(std::uint16_t segment, std::uint16_t offset) {
    // B900:0010 gives B9010h, which is 1010h past the base: byte 10h of page 1.
    const std::uint32_t linear = std::uint32_t{segment} * 16 + offset;
    const std::uint32_t base = std::uint32_t{kTextSegment} * 16;
    if (linear < base || linear - base >= memory_.size()) return nullptr;
    return memory_.data() + (linear - base);
}

void Video::bios(Registers& r) {
    switch (r.ah) {
    case 0x01:
        cursorStart_ = r.ch;
        cursorEnd_ = r.cl;
        break;
    case 0x02:
        if (r.bh < kBiosCursorSlots) cursors_[r.bh] = CursorPosition{r.dh, r.dl};
        break;
    case 0x03:
        // A page outside the slots leaves dh and dl as they were, but the cursor shape is still
        // returned.
        if (r.bh < kBiosCursorSlots) {
            r.dh = cursors_[r.bh].row;
            r.dl = cursors_[r.bh].column;
        }
        r.ch = cursorStart_;
        r.cl = cursorEnd_;
        break;
    case 0x05:
        if (r.al < kTextPages) shownPage_ = r.al;
        break;
    case 0x10:
        if (r.al == 0x03) blink_ = r.bl != 0;
        break;
    default:
        break;
    }
}

}  // namespace pc
