// The sixteen text colours as the DAC holds them, written and read through
// the DAC's index and data ports.

#include <array>
#include <cstdint>

#include "console/screen.h"
#include "platform/pc/pc.h"

namespace {

struct ColourRegister {
    std::uint8_t entry;
    std::uint8_t reg;
};

// The default text palette shows colour 6 through register 20 and colours 8
// to 15 through 56 to 63; colour 6 also goes to register 6, and its read comes
// from 20, the register on display.
constexpr std::array<ColourRegister, 17> kColourRegisters = {{
    {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {6, 20},
    {8, 56}, {9, 57}, {10, 58}, {11, 59}, {12, 60}, {13, 61}, {14, 62}, {15, 63},
}};

}  // namespace

void TextScreen::setDacColour(std::uint8_t index, const PaletteEntry& rgb) {
    pc::outPort(pc::kDacWriteIndexPort, index);
    for (const std::uint8_t level : rgb) pc::outPort(pc::kDacDataPort, level);
}

void TextScreen::getDacColour(std::uint8_t index, PaletteEntry& rgb) {
    pc::outPort(pc::kDacReadIndexPort, index);
    for (std::uint8_t& level : rgb) level = pc::inPort(pc::kDacDataPort);
}

void TextScreen::setPalette(const PaletteBlock& block) {
    for (const ColourRegister& c : kColourRegisters) setDacColour(c.reg, block.entries[c.entry]);
}

void TextScreen::getPalette(PaletteBlock& block) {
    for (const ColourRegister& c : kColourRegisters) getDacColour(c.reg, block.entries[c.entry]);
}
