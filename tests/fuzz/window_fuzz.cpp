// A TextWindow of any rectangle, frame, style and title, taken through a
// sequence of explode, draw, implode and hide, with a key arriving anywhere
// in it to cut the animations short. It writes nothing but video page 0.

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/screen.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "page_guard.h"
#include "platform/pc/machine.h"
#include "window/window.h"

namespace {

enum class Step : std::uint8_t { Explode, Draw, Implode, Hide, Key, Count };

constexpr std::size_t kMaxSteps = 8;

TextWindow::FrameBytes frameBytes(fuzz::Input& in) {
    TextWindow::FrameBytes bytes{};
    for (std::uint8_t& b : bytes) b = in.byte();
    return bytes;
}

WindowStyle style(fuzz::Input& in) {
    WindowStyle s{};
    s.shadowChar = in.byte();
    s.shadowAttr = in.byte();
    s.shadowKeepsText = static_cast<std::int16_t>(in.word());
    s.hasShadow = static_cast<std::int16_t>(in.word());
    s.clearAttr = in.byte();
    s.clearChar = in.byte();
    return s;
}

void take(TextWindow& window, Step step) {
    switch (step) {
    case Step::Explode: window.explode(); break;
    case Step::Draw: window.draw(); break;
    case Step::Implode: window.implode(); break;
    case Step::Hide: window.hide(); break;
    case Step::Key: pc::machine().keyboard().push(0x1C0D); break;
    case Step::Count: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::freshConsole();
    fuzz::Input in(data, size);
    WindowRect rect{};
    rect.left = in.byte();
    rect.top = in.byte();
    rect.right = in.byte();
    rect.bottom = in.byte();
    const TextWindow::FrameBytes chars = frameBytes(in);
    const TextWindow::FrameBytes attrs = frameBytes(in);
    const WindowStyle windowStyle = style(in);
    const std::uint8_t keepBackground = in.byte();
    const std::string steps = in.bytes(in.byte() % (kMaxSteps + 1));
    const std::string title = in.text();

    const fuzz::PageGuard guard(g_screen);
    {
        TextWindow window(rect, chars, attrs, windowStyle, title.c_str(), keepBackground);
        for (const char s : steps) {
            take(window, static_cast<Step>(static_cast<std::uint8_t>(s) % static_cast<std::uint8_t>(Step::Count)));
        }
    }
    guard.check(1u << 0, "a window");
    return 0;
}
