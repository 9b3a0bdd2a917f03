// editLine from any cursor, with any fill, length, starting text and keys, on
// a buffer of exactly maxLength + 2 bytes: the sanitizers see any byte behind
// it, and the guard any cell off the page being written.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "console/screen.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "page_guard.h"
#include "platform/pc/machine.h"

namespace {

constexpr std::size_t kMaxFillBytes = 16;
constexpr std::uint16_t kEnterKeystroke = 0x1C0D;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::freshConsole();
    fuzz::Input in(data, size);
    fuzz::placeScreen(in);
    const std::uint16_t maxLength = in.word();
    const std::string fill = in.bytes(in.byte() % (kMaxFillBytes + 1));
    const std::size_t bufferBytes = std::size_t{maxLength} + 2;
    const std::string start = in.bytes(in.byte());
    const auto buffer = std::make_unique<char[]>(bufferBytes);
    std::memcpy(buffer.get(), start.data(), start.size() < bufferBytes ? start.size() : bufferBytes);
    while (in.left() >= 2) pc::machine().keyboard().push(in.word());
    pc::machine().keyboard().push(kEnterKeystroke);

    const fuzz::PageGuard guard(g_screen);
    const fuzz::Areas page = fuzz::writtenPage(g_screen);
    const std::uint16_t result = g_screen.editLine(buffer.get(), fill.c_str(), maxLength);
    guard.check(page, "editLine");
    fuzz::check(result == 10 || result == 20, "editLine ended with neither 10 nor 20");
    fuzz::check(std::memchr(buffer.get(), 0, bufferBytes) != nullptr &&
                    std::strlen(buffer.get()) <= maxLength,
                "editLine left a text longer than maxLength");
    return 0;
}
