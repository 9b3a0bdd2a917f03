// The one-line entry field. The text is edited in the caller's buffer and
// drawn in the screen's attribute over a row of fill texts; redraws of more
// than one cell start at a vertical retrace.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/extras/key_codes.h"
#include "console/screen.h"

namespace {

constexpr std::uint16_t kEnterResult = 10;
constexpr std::uint16_t kEscapeResult = 20;

constexpr std::uint8_t kInsertShapeStart = 1;
constexpr std::uint8_t kOverwriteShapeStart = 7;
constexpr std::uint8_t kShapeEnd = 8;

constexpr std::uint8_t kCaseBit = 0x20;

bool isUpper(std::uint8_t ch) { return ch >= 'A' && ch <= 'Z'; }
bool isLower(std::uint8_t ch) { return ch >= 'a' && ch <= 'z'; }

class LineEditor {
public:
    LineEditor(TextScreen& screen, char* buffer, const char* fill, std::uint16_t maxLength);
    std::uint16_t run();

private:
    void start();
    std::uint16_t finish(std::uint16_t result);
    void apply(std::uint16_t key);

    void type(std::uint8_t ch);
    void insertInside(std::uint8_t ch);
    void backspace();
    void removeAt(std::uint16_t index);
    void clearText();
    void deleteToEnd();
    void toggleMode();
    void replaceUnderCursor(std::uint8_t ch);
    std::uint16_t wordStartBefore() const;
    std::uint16_t nextWordStart() const;

    void moveTo(std::uint16_t p);
    void cursorTo(std::uint16_t p);
    void printFill(std::uint16_t times);
    void redrawText();

    TextScreen& screen_;
    std::uint8_t* text_;
    const char* fill_;
    std::uint8_t startColumn_;
    std::uint8_t startRow_;
    std::uint16_t maxLength_;
    std::uint16_t length_ = 0;
    std::uint16_t position_ = 0;
    bool insert_ = true;
};

// A field longer than the cells left on its row is cut at column 80, so
// nothing is written beyond its row and the column never wraps.
LineEditor::LineEditor(TextScreen& screen, char* buffer, const char* fill, std::uint16_t maxLength)
    : screen_(screen),
      text_(reinterpret_cast<std::uint8_t*>(buffer)),
      fill_(fill),
      startColumn_(static_cast<std::uint8_t>(screen.whereX())),
      startRow_(static_cast<std::uint8_t>(screen.whereY())),
      maxLength_(std::min(maxLength, static_cast<std::uint16_t>(screen.columns - startColumn_ + 1))) {}

std::uint16_t LineEditor::run() {
    start();
    for (;;) {
        const std::uint16_t key = TextScreen::readKey();
        if (key == keys::kEnter) return finish(kEnterResult);
        if (key == keys::kEscape) return finish(kEscapeResult);
        apply(key);
    }
}

// The text is ended at once where the field cuts it, so no key reaches a byte
// behind it.
void LineEditor::start() {
    TextScreen::setCursorShape(kInsertShapeStart, kShapeEnd);
    TextScreen::waitRetrace();
    printFill(maxLength_);
    screen_.gotoXY(startColumn_, startRow_);
    while (length_ < maxLength_ && text_[length_] != 0) screen_.putCell(text_[length_++]);
    text_[length_] = 0;
    position_ = length_;
    cursorTo(position_);
}

std::uint16_t LineEditor::finish(std::uint16_t result) {
    text_[length_] = 0;
    text_[length_ + 1] = 0;
    TextScreen::setCursorShape(kOverwriteShapeStart, kShapeEnd);
    return result;
}

// Keys that don't apply in the present state are dropped without a sign, and
// so is code 256 (Ctrl-Break), which has neither a character nor a command.
void LineEditor::apply(std::uint16_t key) {
    const std::uint8_t under = text_[position_];
    switch (key) {
    case keys::kBackspace:
        if (position_ > 0) backspace();
        break;
    case keys::kCtrlY:
        if (length_ > 0) clearText();
        break;
    case keys::kF6:
        if (position_ < length_) deleteToEnd();
        break;
    case keys::kHome:
        if (position_ > 0) moveTo(0);
        break;
    case keys::kLeft:
        if (position_ > 0) moveTo(position_ - 1);
        break;
    case keys::kRight:
        if (position_ < length_) moveTo(position_ + 1);
        break;
    case keys::kEnd:
        if (position_ < length_) moveTo(length_);
        break;
    case keys::kInsert:
        toggleMode();
        break;
    case keys::kDelete:
        if (position_ < length_) removeAt(position_);
        break;
    case keys::kCtrlLeft:
        if (position_ > 0) moveTo(wordStartBefore());
        break;
    case keys::kCtrlRight:
        if (position_ < length_) moveTo(nextWordStart());
        break;
    case keys::kAlt1:
        if (isUpper(under)) replaceUnderCursor(static_cast<std::uint8_t>(under | kCaseBit));
        break;
    case keys::kAlt2:
        if (isLower(under)) replaceUnderCursor(static_cast<std::uint8_t>(under & ~kCaseBit));
        break;
    case keys::kAlt3:
        if (isUpper(under) || isLower(under)) replaceUnderCursor(static_cast<std::uint8_t>(under ^ kCaseBit));
        break;
    default:
        if (key < keys::kNoCharacter) type(static_cast<std::uint8_t>(key));
        break;
    }
}

// Control codes are stored like letters and echoed as putChar shows them: a
// line feed moves the cursor to the next row, the others show their glyphs.
void LineEditor::type(std::uint8_t ch) {
    if (position_ >= maxLength_ || (insert_ && length_ >= maxLength_)) return;
    if (position_ < length_ && insert_) {
        insertInside(ch);
        return;
    }
    text_[position_] = ch;
    if (position_ == length_) {
        text_[position_ + 1] = 0;
        ++length_;
    }
    screen_.putChar(ch);
    ++position_;
}

void LineEditor::insertInside(std::uint8_t ch) {
    std::memmove(text_ + position_ + 1, text_ + position_, length_ - position_);
    text_[position_] = ch;
    ++length_;
    text_[length_] = 0;
    redrawText();
    ++position_;
    cursorTo(position_);
}

// At the end only the last cell changes. The cursor is placed by the position
// rather than stepped back: behind a field that ends at column 80 it stands on
// the next row (or past the page, where a print would scroll).
void LineEditor::backspace() {
    if (position_ < length_) {
        removeAt(position_ - 1);
        return;
    }
    --length_;
    --position_;
    text_[length_] = 0;
    cursorTo(position_);
    printFill(1);
    cursorTo(position_);
}

// The fill printed behind the shorter text blanks the cell it no longer reaches.
void LineEditor::removeAt(std::uint16_t index) {
    std::memmove(text_ + index, text_ + index + 1, length_ - index - 1);
    --length_;
    text_[length_] = 0;
    redrawText();
    printFill(1);
    position_ = index;
    cursorTo(position_);
}

void LineEditor::clearText() {
    TextScreen::waitRetrace();
    position_ = 0;
    cursorTo(0);
    printFill(length_);
    length_ = 0;
    text_[0] = 0;
    cursorTo(0);
}

void LineEditor::deleteToEnd() {
    TextScreen::waitRetrace();
    cursorTo(position_);
    printFill(static_cast<std::uint16_t>(length_ - position_));
    length_ = position_;
    text_[length_] = 0;
    cursorTo(position_);
}

void LineEditor::toggleMode() {
    insert_ = !insert_;
    TextScreen::setCursorShape(insert_ ? kInsertShapeStart : kOverwriteShapeStart, kShapeEnd);
}

// Placed by the position, like Backspace at the end, for the cell at column 80.
void LineEditor::replaceUnderCursor(std::uint8_t ch) {
    text_[position_] = ch;
    cursorTo(position_);
    screen_.printMarkup("%c", ch);
    cursorTo(position_);
}

// From inside a word its first character; from a word's first character the
// previous word's; 0 when none is left, whatever byte stands there.
std::uint16_t LineEditor::wordStartBefore() const {
    for (std::uint16_t i = position_ - 1; i > 0; --i) {
        if (TextScreen::isWordChar(text_[i]) && !TextScreen::isWordChar(text_[i - 1])) return i;
    }
    return 0;
}

// Past the rest of this word and the gap behind it: the next word's first
// character, or the end.
std::uint16_t LineEditor::nextWordStart() const {
    std::uint16_t i = position_;
    while (i < length_ && TextScreen::isWordChar(text_[i])) ++i;
    while (i < length_ && !TextScreen::isWordChar(text_[i])) ++i;
    return i;
}

void LineEditor::moveTo(std::uint16_t p) {
    position_ = p;
    cursorTo(p);
}

void LineEditor::cursorTo(std::uint16_t p) {
    screen_.gotoXY(static_cast<std::uint8_t>(startColumn_ + p), startRow_);
}

void LineEditor::printFill(std::uint16_t times) {
    for (std::uint16_t i = 0; i < times; ++i) screen_.printMarkup("%s", fill_);
}

void LineEditor::redrawText() {
    TextScreen::waitRetrace();
    cursorTo(0);
    screen_.putString(reinterpret_cast<const char*>(text_));
}

}  // namespace

std::uint16_t TextScreen::editLine(char* buffer, const char* fill, std::uint16_t maxLength) {
    return LineEditor(*this, buffer, fill, maxLength).run();
}

std::uint16_t TextScreen::isWordChar(std::uint8_t ch) {
    return (isUpper(ch) || isLower(ch) || (ch >= '0' && ch <= '9')) ? 1 : 0;
}
