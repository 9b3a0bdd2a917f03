// The markup printer and the pause prompt built on it: any text, on any page
// being written, from any cursor the 8-bit gotoXY arguments give.

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/screen.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "page_guard.h"
#include "platform/pc/machine.h"

namespace {

enum class Print : std::uint8_t { Markup, Plain, Prompt, BuiltInPrompt, Count };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::freshConsole();
    fuzz::Input in(data, size);
    const auto print = static_cast<Print>(in.byte() % static_cast<std::uint8_t>(Print::Count));
    fuzz::placeScreen(in);
    const std::string text = in.text();

    const fuzz::PageGuard guard(g_screen);
    const fuzz::Areas page = fuzz::writtenPage(g_screen);
    switch (print) {
    case Print::Markup:
        g_screen.printMarkup("%s", text.c_str());
        break;
    case Print::Plain:
        g_screen.putString(text.c_str());
        break;
    case Print::Prompt:
    case Print::BuiltInPrompt:
        pc::machine().keyboard().push(0x1C0D);
        g_screen.pressToContinue(print == Print::Prompt ? text.c_str() : nullptr);
        break;
    case Print::Count:
        break;
    }
    guard.check(page, "a print");
    return 0;
}
