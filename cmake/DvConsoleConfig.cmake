# find_package(DvConsole): the DOS-style text console over an emulated PC
# text page shown in a terminal. Targets: DvConsole::pc (the emulated PC),
# DvConsole::display (the display backends), DvConsole::console (TextScreen,
# the markup printer), DvConsole::extras (line editor, prompts, palette,
# pages) and DvConsole::window (TextWindow).
include("${CMAKE_CURRENT_LIST_DIR}/DvConsoleTargets.cmake")
