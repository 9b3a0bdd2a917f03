#pragma once
// TextScreen: the program's view of the 80 x 25 colour text page, written
// directly in video memory, with a software cursor held as a byte offset into
// the page and a current attribute that every cell write uses.
//
// Every operation of the object is declared here; each group is defined in
// its own file: screen.cpp, cells.cpp, cursor.cpp, waits.cpp and printer.cpp
// here, rect.cpp for the rectangles, extras/ for the line editor, key reads,
// palette and pages.

#include <array>
#include <cstdint>
#include <memory>

// What readHardwareCursor reads back from the video BIOS: 1-based position and
// the cursor's scan lines.
struct CursorInfo {
    std::uint8_t column;
    std::uint8_t row;
    std::uint8_t startLine;
    std::uint8_t endLine;
};

// Red, green and blue DAC levels (0 to 63) of one text colour.
using PaletteEntry = std::array<std::uint8_t, 3>;

// The sixteen text colours, entry i for colour i.
struct PaletteBlock {
    std::array<PaletteEntry, 16> entries;
};
static_assert(sizeof(PaletteBlock) == 48);

// The directions of slideRegion and rotateRegion; other values do nothing.
enum class SlideDirection : std::uint16_t { Up = 1, Down = 2, Left = 3, Right = 4 };

class TextScreen {
public:
    // Called over and over by delayTicks while it waits.
    using IdleFunction = void (*)();

    TextScreen();
    ~TextScreen();
    TextScreen(const TextScreen&) = delete;
    TextScreen& operator=(const TextScreen&) = delete;

    // Back to the state of an object built now, on the machine as it stands,
    // with cleared blocks: tests and fuzzing start each case from there.
    void restart();

    // Cell output. Writes at a cursor at or past the end of the page write
    // nothing and leave the cursor where it is.
    void putCell(std::uint8_t ch);
    void putAttr();
    // first lies in a video page or in one of this object's blocks; the run is
    // cut where that page or block ends, and a pointer elsewhere writes nothing.
    void fillCells(std::uint8_t* first, std::uint8_t ch, std::uint16_t byteCount);
    void scrollUp(std::uint16_t lines);

    // Attribute.
    void setAttr(std::uint8_t a);
    void setColours(std::uint8_t background, std::uint8_t foreground);
    void saveAttr();
    void restoreAttr();

    // Cursor; columns and rows 1-based, except setHardwareCursor's.
    void gotoXY(std::uint8_t column, std::uint8_t row);
    void setHardwareCursor(std::uint8_t column0, std::uint8_t row0);
    void syncCursor();
    std::uint16_t whereX() const;
    std::uint16_t whereY() const;
    void readHardwareCursor(CursorInfo& info) const;
    static void setCursorShape(std::uint8_t startLine, std::uint8_t endLine);

    // Timing and keyboard.
    static void delayTicks(std::int16_t ticks, IdleFunction idle = nullptr);
    static void waitRetrace();
    static std::uint16_t keyPressed();

    // Markup printer: attribute codes @XY@, colour codes `c, newline, backspace.
    [[gnu::format(printf, 2, 3)]] void printMarkup(const char* format, ...);
    static std::uint16_t markupLength(const char* text);
    void putChar(std::uint8_t ch);
    void putString(const char* text);

    // Rectangles: 0-based corners, right and bottom exclusive.
    static std::uint16_t rectBytes(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2);
    void fillRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t ch);
    void saveRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2, std::uint8_t* buffer);
    void restoreRect(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                     const std::uint8_t* buffer);

    // Line editor: result 10 after Enter, 20 after Escape.
    std::uint16_t editLine(char* buffer, const char* fill, std::uint16_t maxLength);
    static std::uint16_t isWordChar(std::uint8_t ch);

    // Key reads and prompts; key codes 1 to 255 for characters, 256 + scan code otherwise.
    static std::uint16_t readKey();
    std::uint16_t readKeyEcho();
    static std::uint16_t askYesNo(std::uint16_t defaultAnswer);
    std::uint16_t pressToContinue(const char* text);
    static void cutAtLineEnd(char* text);
    static std::uint16_t boundedLength(const char* text);

    // Palette and blink.
    static void setDacColour(std::uint8_t index, const PaletteEntry& rgb);
    static void getDacColour(std::uint8_t index, PaletteEntry& rgb);
    static void setPalette(const PaletteBlock& block);
    static void getPalette(PaletteBlock& block);
    static void fadeToBlack(const PaletteBlock& block, std::uint16_t waitForRetrace);
    static void fadePalette(const PaletteBlock& from, const PaletteBlock& to, std::int16_t ticks);
    void disableBlink();
    void enableBlink();

    // Video pages, the off-screen page and regions; page 4 is offscreenPage.
    void selectWritePage(std::uint8_t page, std::uint8_t follow);
    void showPage(std::uint8_t page);
    void saveCursor();
    void restoreCursor();
    void scrollDown(std::uint16_t n);
    void clearScreen();
    std::uint8_t pageByte(std::uint16_t offset) const;
    void slideRegion(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                     std::uint16_t n, SlideDirection direction);
    void rotateRegion(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                      std::uint16_t n, SlideDirection direction);

    std::uint16_t cursor = 0;  // byte offset into the page being written; 4000 is past the end
    std::uint8_t attr = 0;
    std::array<std::uint16_t, 4> pageCursors{};
    std::uint16_t cursorFollows = 1;  // non-zero: gotoXY and syncCursor move the hardware cursor
    std::uint16_t savedCursor = 0;
    std::uint8_t savedAttr = 0;
    std::uint8_t blinkOn = 0;
    std::uint8_t pageCursorsInUse = 1;
    std::uint8_t writePage = 0;
    std::uint8_t shownPage = 0;
    const std::uint8_t columns = 80;
    const std::uint8_t rows = 25;
    const std::uint8_t rowBytes = 160;
    const std::uint16_t pageBytes = columns * rows * 2;
    std::unique_ptr<std::uint8_t[]> regionBuffer;
    std::unique_ptr<std::uint8_t[]> rotateBuffer;
    std::unique_ptr<std::uint8_t[]> formatBuffer;
    std::unique_ptr<std::uint8_t[]> offscreenPage;
    std::uint8_t* video;  // first cell of the page being written; not owned

    static constexpr std::uint16_t kFormatBufferBytes = 1000;

private:
    // The one rendering loop of printMarkup (codes on) and putString (codes off).
    void render(const std::uint8_t* text, bool codesOn);
    // Scrolls one row up, blanking the bottom row in light grey on black.
    void scrollWithBlankRow();
    void newLine();
    void stepBack();
    // Takes over the hardware cursor and the attribute beneath it, as building does.
    void takeOverCursor();
    // Bytes from p to the end of the video page or object block that holds it; 0 if none does.
    std::uint32_t roomFrom(const std::uint8_t* p) const;
};

// The program's one screen object, built before main runs.
extern TextScreen g_screen;

// Puts the emulated machine back to power-on on the virtual clock, without a
// display, and g_screen to the state it is built in there: for tests and fuzzing.
void resetConsole();
