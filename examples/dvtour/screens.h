#pragma once
// The tour's screens, one for each feature of the console's extras. Each runs
// until Escape and leaves page 0 written and shown.

#include <cstdint>

namespace tour {

void lineEditorScreen();
void yesNoScreen();
void pressEnterScreen();
void fadeScreen();
void blinkScreen();
void offscreenScreen();
void pageFlipScreen();
void regionScreen();

// Key codes the screens share beside those of the line editor.
inline constexpr std::uint16_t kUp = 256 + 0x48;
inline constexpr std::uint16_t kDown = 256 + 0x50;

}  // namespace tour
