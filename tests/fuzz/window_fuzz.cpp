// A TextWindow of any rectangle, frame, style and title, taken through a
// sequence of explode, draw, implode and hide, with a key arriving anywhere
// in it to cut the animations short. It writes nothing but video page 0, and
// a window that saved its background and is opened and closed once puts back
// every cell, as long as its edges are in order and its title moves no cursor.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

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

// Explode then implode, or draw then hide, keys anywhere.
bool opensAndClosesOnce(const std::string& steps) {
    std::string kept;
    for (const char s : steps) {
        const auto step = static_cast<Step>(static_cast<std::uint8_t>(s) % static_cast<std::uint8_t>(Step::Count));
        if (step != Step::Key) kept += static_cast<char>(step);
    }
    const auto pair = [](Step open, Step close) { return std::string{static_cast<char>(open), static_cast<char>(close)}; };
    return kept == pair(Step::Explode, Step::Implode) || kept == pair(Step::Draw, Step::Hide);
}

bool putsBackWhatItCovers(const TextWindow& window, const std::string& title) {
    return window.saveUnder != 0 && (window.hasShadow == 0 || window.hasShadow == 1) && window.left <= window.right &&
           window.top <= window.bottom && title.find_first_of("\n\b") == std::string::npos;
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
    // Cells that tell each other apart, so a cell put back in the wrong place shows.
    std::uint8_t* page = pc::machine().video().page(0);
    const std::uint8_t salt = in.byte();
    for (std::size_t i = 0; i < g_screen.pageBytes; ++i) page[i] = static_cast<std::uint8_t>(i * 7 + i / 160 + salt);

    const fuzz::PageGuard guard(g_screen);
    const std::vector<std::uint8_t> before(page, page + g_screen.pageBytes);
    bool restores = false;
    {
        TextWindow window(rect, chars, attrs, windowStyle, title.c_str(), keepBackground);
        restores = opensAndClosesOnce(steps) && putsBackWhatItCovers(window, title);
        for (const char s : steps) {
            take(window, static_cast<Step>(static_cast<std::uint8_t>(s) % static_cast<std::uint8_t>(Step::Count)));
        }
    }
    guard.check(1u << 0, "a window");
    if (restores) {
        fuzz::check(std::equal(before.begin(), before.end(), page), "a window opened and closed left cells changed");
    }
    return 0;
}
