#include <cstdlib>

#include "platform/display/display.h"
#include "platform/pc/machine.h"

namespace display {

Kind chooseKind(std::string_view setting) { return setting == "dump" ? Kind::Dump : Kind::Headless; }

void install() {
    pc::machine().setDisplayFactory([](pc::Machine& machine) {
        const char* setting = std::getenv("DVPACK_DISPLAY");
        return makeDisplay(chooseKind(setting ? setting : ""), machine);
    });
}

}  // namespace display
