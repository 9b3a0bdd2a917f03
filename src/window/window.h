#pragma once
// TextWindow: a framed rectangle of the text page with a title in its top
// edge, an optional drop shadow and an optional copy of the cells beneath it,
// drawn through a TextScreen of its own.
//
// window.cpp builds it and saves and puts back its background, draw.cpp
// draws it, animate.cpp opens and closes it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/rect.h"
#include "console/screen.h"

class RowWriter;

// Handed to the constructor 1-based, to setRect 0-based; right and bottom are
// the frame's own edges.
struct WindowRect {
    std::uint8_t left;
    std::uint8_t top;
    std::uint8_t right;
    std::uint8_t bottom;
};
static_assert(sizeof(WindowRect) == 4);

struct WindowStyle {
    std::uint8_t shadowChar;        // written into shadow cells when shadowKeepsText is 0
    std::uint8_t shadowAttr;
    std::int16_t shadowKeepsText;   // non-zero: shadow cells keep their characters
    std::int16_t hasShadow;         // 1 with a drop shadow, 0 without
    std::uint8_t clearAttr;         // blanking the area when nothing was saved from beneath it
    std::uint8_t clearChar;
};
static_assert(sizeof(WindowStyle) == 8);

// The places of frameChars and frameAttrs.
enum FrameSlot : std::size_t {
    kTopLeft,
    kTopEdge,
    kTopRight,
    kLeftEdge,
    kInterior,
    kRightEdge,
    kBottomLeft,
    kBottomEdge,
    kBottomRight,
};

class TextWindow {
public:
    using FrameBytes = std::array<std::uint8_t, 9>;

    // Draws nothing; with keepBackground set, saves the cells beneath at once.
    TextWindow(WindowRect rect, const FrameBytes& chars, const FrameBytes& attrs, WindowStyle style,
               const char* titleText, std::uint8_t keepBackground);
    // Gives back the blocks and leaves the screen as it is: hide first to take the window off.
    ~TextWindow();
    TextWindow(const TextWindow&) = delete;
    TextWindow& operator=(const TextWindow&) = delete;

    void setTitle(const char* text);
    void setRect(WindowRect rect);
    void setFrameChars(const FrameBytes& chars);
    void setFrameAttrs(const FrameBytes& attrs);
    void setStyle(WindowStyle style);
    std::uint16_t isVisible() const;

    void saveBackground();
    // 0 after putting back what lay beneath; 1, changing nothing, when the
    // window is not on the screen or hasShadow is neither 0 nor 1.
    std::uint16_t hide();

    // A bare frame with inclusive corners; nothing when x2 <= x1.
    void drawFrameAt(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
    void draw();

    // A key waiting cuts either animation short and stays in the keyboard buffer.
    void explode();
    // 0 after a close, 1 when the window was not on the screen.
    std::uint16_t implode();

    FrameBytes frameChars{};
    FrameBytes frameAttrs{};
    std::uint8_t shadowChar = 0;
    std::uint8_t shadowAttr = 0;
    std::int16_t shadowKeepsText = 0;
    std::int16_t hasShadow = 0;
    std::uint8_t clearAttr = 0;
    std::uint8_t clearChar = 0;
    std::int16_t visible = 0;
    // 0-based edges, each one part of the frame.
    std::uint8_t left;
    std::uint8_t right;
    std::uint8_t top;
    std::uint8_t bottom;
    std::unique_ptr<char[]> title;  // markup text
    std::uint8_t saveUnder;
    std::uint8_t titleLength;  // visible characters of title
    std::vector<std::uint8_t> saveArea;  // the save rectangle's cells, rows packed; empty without saveUnder
    TextScreen screen;
    std::int16_t backgroundSaved = 0;  // explode saved it: draw doesn't save again

private:
    // The window's area, with the shadow's margin of 2 columns and 1 row when
    // withShadow is set, cut to the page.
    CellRect saveRectangle(bool withShadow) const;
    // The save area, grown first when it can't hold r's cells.
    std::uint8_t* saveAreaFor(const CellRect& r);
    // hide without clearing visible; false, doing nothing, for a hasShadow other than 0 and 1.
    bool putBackground();

    void frameCell(RowWriter& row, FrameSlot slot);
    void frameCells(RowWriter& row, FrameSlot slot, int count);
    void shadowCells(RowWriter& row, int count);
    // One row of a bare frame: corner or side edge, a block fill, corner or side edge.
    void frameRowAt(int x1, int x2, int row, FrameSlot first);
    void drawTopRow(int pad, int titleCells);
    // A row of the window below its top: left edge or corner, interior or
    // bottom edge, right edge or corner; the writer stands after the last.
    RowWriter windowRow(int row, FrameSlot first);
    void drawSideRow(int row);
    void drawBottomRows();

    void growFrame();
    void shrinkFrame();
};
