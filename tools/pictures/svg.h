#pragma once
// SVG drawing of a grid: each run of cells of one look in a row as one
// rectangle and one text, in a monospace font the viewer has; blinking text
// and the cursor blink at the PC's rates.

#include <string>
#include <vector>

#include "grid.h"

namespace pictures {

inline constexpr int kCellWidth = 10;
inline constexpr int kCellHeight = 19;

// The opening tag and the style sheet, with `style` added to it.
std::string svgStart(const Grid& grid, const std::string& style);
inline constexpr const char* kSvgEnd = "</svg>\n";

// Runs over the cells where `drawn` holds (every cell when empty).
void appendCells(std::string& out, const Grid& grid, const std::vector<bool>& drawn = {});
// Nothing for a hidden cursor.
void appendCursor(std::string& out, const Cursor& cursor);

// A whole picture of one grid.
std::string stillPicture(const Grid& grid);

}  // namespace pictures
