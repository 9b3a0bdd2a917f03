#pragma once
// A terminal of its own (libvterm) that the display's bytes are played into,
// and what its screen shows then.

#include <string_view>

#include "grid.h"
#include "platform/display/writer.h"

struct VTerm;
struct VTermScreen;

namespace pictures {

class ReplayTerminal final : public display::Sink {
public:
    ReplayTerminal(int rows, int columns);
    ~ReplayTerminal() override;
    ReplayTerminal(const ReplayTerminal&) = delete;
    ReplayTerminal& operator=(const ReplayTerminal&) = delete;

    bool write(std::string_view bytes) override;

    // The screen in the default text palette, the terminal's default colours
    // being light grey on black; reverse video drawn as swapped colours.
    Grid grid() const;

    // What the terminal was told of its cursor besides the place.
    struct CursorLook {
        bool visible = true;
        bool underline = false;
    };

private:
    VTerm* vt_;
    VTermScreen* screen_;
    int rows_;
    int columns_;
    CursorLook cursor_;
};

}  // namespace pictures
