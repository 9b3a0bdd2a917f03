// The console's calls into the PC, routed to the machine's parts. Each one is
// a point where the machine's state changes or is looked at; the polls also
// give the display its chance to show the page, after a read's wait, so the
// display sees the moment the program sees.

#include "platform/pc/machine.h"
#include "platform/pc/pc.h"

namespace pc {

void int10h(Registers& r) {
    Machine& m = machine();
    m.timing().noteActivity();
    m.video().bios(r);
}

void int16h(Registers& r) {
    Machine& m = machine();
    m.timing().noteActivity();
    std::uint16_t key = 0;
    if (r.ah == 0x00) {
        m.awaitKey();
        key = m.keyboard().waiting() ? m.keyboard().take() : 0;
    } else if (r.ah == 0x01) {
        m.atVisiblePoint(Moment::KeyTest);
        r.zeroFlag = !m.keyboard().waiting();
        if (!r.zeroFlag) key = m.keyboard().peek();
    } else {
        return;
    }
    r.ah = static_cast<std::uint8_t>(key >> 8);
    r.al = static_cast<std::uint8_t>(key);
}

std::uint8_t inPort(std::uint16_t port) {
    Machine& m = machine();
    switch (port) {
    case kInputStatusPort: {
        const std::uint8_t status = m.timing().inputStatus();
        m.atVisiblePoint(Moment::RetraceWait);
        return status;
    }
    case kDacReadIndexPort:
        m.timing().noteActivity();
        return m.dac().state();
    case kDacWriteIndexPort:
        m.timing().noteActivity();
        return m.dac().index();
    case kDacDataPort:
        m.timing().noteActivity();
        return m.dac().readData();
    default:
        return 0xFF;
    }
}

void outPort(std::uint16_t port, std::uint8_t value) {
    Machine& m = machine();
    m.timing().noteActivity();
    switch (port) {
    case kDacReadIndexPort:
        m.dac().readIndex(value);
        break;
    case kDacWriteIndexPort:
        m.dac().writeIndex(value);
        break;
    case kDacDataPort:
        m.dac().writeData(value);
        break;
    default:
        break;
    }
}

std::uint16_t peekWord(std::uint16_t segment, std::uint16_t offset) {
    Machine& m = machine();
    if (segment != kBiosDataSegment) return 0;
    if (offset == kTickLowWord) {
        const std::uint16_t low = m.timing().tickLowWord();
        m.atVisiblePoint(Moment::TickPoll);
        return low;
    }
    if (offset == kTickHighWord) return m.timing().tickHighWord();
    return 0;
}

std::uint8_t* farPointer(std::uint16_t segment, std::uint16_t offset) {
    return machine().video().farPointer(segment, offset);
}

}  // namespace pc
