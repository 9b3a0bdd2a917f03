// Building a window, its setters, and saving and putting back what lies
// beneath it.

#include <cstring>

#include "window/window.h"

namespace {

// The window's own copy of a title: its bytes, the terminator and one more.
std::unique_ptr<char[]> copyOf(const char* text) {
    const std::size_t length = std::strlen(text);
    auto copy = std::make_unique<char[]>(length + 2);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

std::uint8_t visibleLength(const char* text) { return static_cast<std::uint8_t>(TextScreen::markupLength(text)); }

}  // namespace

// The screen member is built before the body runs, so the cells saved here
// are the screen as it is when the window is built.
TextWindow::TextWindow(WindowRect rect, const FrameBytes& chars, const FrameBytes& attrs, WindowStyle style,
                       const char* titleText, std::uint8_t keepBackground)
    : left(static_cast<std::uint8_t>(rect.left - 1)),
      right(static_cast<std::uint8_t>(rect.right - 1)),
      top(static_cast<std::uint8_t>(rect.top - 1)),
      bottom(static_cast<std::uint8_t>(rect.bottom - 1)),
      title(copyOf(titleText)),
      saveUnder(keepBackground),
      titleLength(visibleLength(titleText)) {
    setFrameAttrs(attrs);
    setFrameChars(chars);
    setStyle(style);
    saveBackground();
}

TextWindow::~TextWindow() = default;

// The copy is made to the new title's size and measured again, so draw lays
// out the title it prints.
void TextWindow::setTitle(const char* text) {
    title = copyOf(text);
    titleLength = visibleLength(title.get());
}

void TextWindow::setRect(WindowRect rect) {
    left = rect.left;
    right = rect.right;
    top = rect.top;
    bottom = rect.bottom;
}

void TextWindow::setFrameChars(const FrameBytes& chars) { frameChars = chars; }

void TextWindow::setFrameAttrs(const FrameBytes& attrs) { frameAttrs = attrs; }

void TextWindow::setStyle(WindowStyle style) {
    shadowChar = style.shadowChar;
    shadowAttr = style.shadowAttr;
    shadowKeepsText = style.shadowKeepsText;
    hasShadow = style.hasShadow;
    clearAttr = style.clearAttr;
    clearChar = style.clearChar;
}

std::uint16_t TextWindow::isVisible() const { return visible != 0 ? 1 : 0; }

void TextWindow::saveBackground() {
    if (saveUnder == 0) return;
    const CellRect r = saveRectangle(hasShadow != 0);
    screen.saveRect(r.x1, r.y1, r.x2, r.y2, saveAreaFor(r));
}

std::uint16_t TextWindow::hide() {
    if (visible == 0 || !putBackground()) return 1;
    visible = 0;
    return 0;
}

CellRect TextWindow::saveRectangle(bool withShadow) const {
    const int columnsAfter = withShadow ? 3 : 1;
    const int rowsAfter = withShadow ? 2 : 1;
    return clipToPage({left, top, static_cast<std::uint16_t>(right + columnsAfter),
                       static_cast<std::uint16_t>(bottom + rowsAfter)},
                      screen.columns, screen.rows);
}

// setRect and setStyle may widen the save rectangle after the area was
// sized; the area grows then, to exactly the bytes now needed, and never shrinks.
std::uint8_t* TextWindow::saveAreaFor(const CellRect& r) {
    const std::size_t bytes = TextScreen::rectBytes(r.x1, r.y1, r.x2, r.y2);
    if (saveArea.size() < bytes) saveArea = std::vector<std::uint8_t>(bytes);
    return saveArea.data();
}

bool TextWindow::putBackground() {
    if (hasShadow != 0 && hasShadow != 1) return false;
    const CellRect r = saveRectangle(hasShadow == 1);
    if (saveUnder != 0) {
        screen.restoreRect(r.x1, r.y1, r.x2, r.y2, saveAreaFor(r));
    } else {
        screen.setAttr(clearAttr);
        screen.fillRect(r.x1, r.y1, r.x2, r.y2, clearChar);
    }
    return true;
}
