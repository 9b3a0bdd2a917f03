#pragma once
// Colour text memory and the state the video BIOS keeps about it.

#include <array>
#include <cstdint>

#include "platform/pc/hardware.h"
#include "platform/pc/pc.h"

namespace pc {

struct CursorPosition {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
};

class Video {
public:
    Video();

    std::uint8_t* page(int p) { return memory_.data() + p * kPageStride; }
    const std::uint8_t* page(int p) const { return memory_.data() + p * kPageStride; }
    std::uint8_t* farPointer(std::uint16_t segment, std::uint16_t offset);

    // Interrupt 10h services 01h, 02h, 03h, 05h and 1003h.
    void bios(Registers& r);

    CursorPosition cursor(int page) const { return cursors_[page]; }
    std::uint8_t cursorStart() const { return cursorStart_; }
    std::uint8_t cursorEnd() const { return cursorEnd_; }
    int shownPage() const { return shownPage_; }
    bool blink() const { return blink_; }

private:
    std::array<std::uint8_t, kTextPages * kPageStride> memory_{};
    std::array<CursorPosition, kBiosCursorSlots> cursors_{};
    std::uint8_t cursorStart_ = 6;
    std::uint8_t cursorEnd_ = 7;
    int shownPage_ = 0;
    bool blink_ = true;
};

}  // namespace pc
