/*
 * Plays bytes through libvterm and reads its screen back as a grid. The constructor sets up
 * decoding, callbacks and the alternate screen, then resets; writes advance the emulator, which
 * reports cursor changes through the callback. Taking the grid changes nothing, so it can be done
 * between writes.
 */
#include "replay.h"

#include <vterm.h>

#include <utility>

#include "platform/display/style.h"

namespace pictures {
namespace {

std::uint32_t packed(const pc::Rgb& c) {
    return static_cast<std::uint32_t>(display::eightBit(c.red) << 16 | display::eightBit(c.green) << 8 |
                                      display::eightBit(c.blue));
}

// Terminal colours 0 to 15 are the BIOS colours with red and blue swapped;
// the swap is its own inverse.
std::uint32_t colourOf(VTermColor colour, const VTermScreen* screen) {
    const display::TextPalette& palette = display::defaultTextPalette();
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour)) return packed(palette[7]);
    if (VTERM_COLOR_IS_DEFAULT_BG(&colour)) return packed(palette[0]);
    // Index 9, bright red, is 8 plus the swapped 1, which is 4, and so palette entry 12. Indexes
    // from 16 up go to libvterm's own conversion below.
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
        const int index = colour.indexed.idx;
        return packed(palette[index < 8 ? display::ansiColour(index) : 8 + display::ansiColour(index - 8)]);
    }
    // Converts the local copy in place, so that its red, green and blue fields are valid whatever
    // kind of colour it was.
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return static_cast<std::uint32_t>(colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* cursor = static_cast<ReplayTerminal::CursorLook*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) cursor->visible = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) cursor->underline = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE;
    // Tells libvterm the property was accepted, also for those not noted here.
    return 1;
}

}  // namespace

ReplayTerminal::ReplayTerminal(int rows, int columns)
    : vt_(vterm_new(rows, columns)), screen_(vterm_obtain_screen(vt_)), rows_(rows), columns_(columns) {
    vterm_set_utf8(vt_, 1);
    // Static because libvterm keeps the pointer to the callbacks rather than a copy. It keeps the
    // address of the cursor record too, so this object must stay where it was built.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = setTermProp;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, &cursor_);
    // The display leaves the alternate screen at exit; the main one comes back.
    vterm_screen_enable_altscreen(screen_, 1);
    // Comes after the callbacks are set, so that the cursor properties the reset announces are
    // recorded.
    vterm_screen_reset(screen_, 1);
}

// Frees the screen as well, which belongs to the terminal.
ReplayTerminal::~ReplayTerminal() { vterm_free(vt_); }

bool ReplayTerminal::write(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return true;
}

Grid ReplayTerminal::grid() const {
    Grid grid;
    grid.rows = rows_;
    grid.columns = columns_;
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < columns_; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
            Look look{colourOf(cell.fg, screen_), colourOf(cell.bg, screen_), cell.attrs.blink != 0,
                      cell.attrs.bold != 0};
            // Swapped after both colours are resolved, so that default colours reverse properly
            // too.
            if (cell.attrs.reverse) std::swap(look.foreground, look.background);
            // An empty cell has no first character. Combining marks after the first are dropped,
            // as a grid cell holds one code point.
            const char32_t glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
            grid.cells.push_back(Cell{glyph, look});
        }
    }
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    if (cursor_.visible && pos.row < rows_ && pos.col < columns_) {
        // Any shape but an underline, a vertical bar included, is drawn as a block.
        const display::CursorShape shape =
            cursor_.underline ? display::CursorShape::Underline : display::CursorShape::Block;
        grid.cursor = Cursor{pos.row, pos.col, shape, grid.at(pos.row, pos.col).look.foreground};
    }
    return grid;
}

}  // namespace pictures
