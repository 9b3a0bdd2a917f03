#include "svg.h"

#include <cstdio>

#include "platform/display/cp437.h"
#include "platform/pc/hardware.h"

namespace pictures {
namespace {

// A 16-pixel monospace font's box lines reach from a cell's top to its
// bottom with the baseline 15 pixels down.
constexpr int kBaseline = 15;
constexpr int kFontSize = 16;

// The VGA blinks text every 16 frames (on, then off) and the cursor every 8.
constexpr double kTextBlinkSeconds = 32 * pc::kFrameNanos / 1e9;
constexpr double kCursorBlinkSeconds = 16 * pc::kFrameNanos / 1e9;

std::string colour(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return text;
}

void appendGlyph(std::string& out, char32_t glyph) {
    if (glyph == U'&') {
        out += "&amp;";
    } else if (glyph == U'<') {
        out += "&lt;";
    } else if (glyph == U'>') {
        out += "&gt;";
    } else {
        display::appendUtf8(out, glyph < U' ' ? U' ' : glyph);
    }
}

void appendRect(std::string& out, int x, int y, int width, int height, std::uint32_t fill, const char* cls) {
    char text[128];
    std::snprintf(text, sizeof text, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"%s/>", x, y,
                  width, height, colour(fill).c_str(), cls);
    out += text;
}

// Cells [first, end) of a row that share one look.
struct Run {
    int row;
    int first;
    int end;
};

void appendBackground(std::string& out, const Grid& grid, const Run& run) {
    appendRect(out, run.first * kCellWidth, run.row * kCellHeight, (run.end - run.first) * kCellWidth, kCellHeight,
               grid.at(run.row, run.first).look.background, "");
    out += '\n';
}

// The text stretched or squeezed to its cells, whatever the font's width, so
// box lines meet; blanks at either end are left out.
void appendText(std::string& out, const Grid& grid, const Run& run) {
    const Look& look = grid.at(run.row, run.first).look;
    int from = run.first;
    int to = run.end;
    while (from < to && grid.at(run.row, from).glyph == U' ') ++from;
    while (to > from && grid.at(run.row, to - 1).glyph == U' ') --to;
    if (from == to) return;
    char text[256];
    std::snprintf(text, sizeof text,
                  "<text x=\"%d\" y=\"%d\" textLength=\"%d\" lengthAdjust=\"spacingAndGlyphs\" fill=\"%s\"%s%s>",
                  from * kCellWidth, run.row * kCellHeight + kBaseline, (to - from) * kCellWidth,
                  colour(look.foreground).c_str(), look.bold ? " font-weight=\"bold\"" : "",
                  look.blink ? " class=\"b\"" : "");
    out += text;
    for (int c = from; c < to; ++c) appendGlyph(out, grid.at(run.row, c).glyph);
    out += "</text>\n";
}

std::vector<Run> runsOf(const Grid& grid, const std::vector<bool>& drawn) {
    const auto isDrawn = [&](int r, int c) {
        return drawn.empty() || drawn[static_cast<std::size_t>(r * grid.columns + c)];
    };
    std::vector<Run> runs;
    for (int r = 0; r < grid.rows; ++r) {
        int c = 0;
        while (c < grid.columns) {
            if (!isDrawn(r, c)) {
                ++c;
                continue;
            }
            int end = c + 1;
            while (end < grid.columns && isDrawn(r, end) && grid.at(r, end).look == grid.at(r, c).look) ++end;
            runs.push_back(Run{r, c, end});
            c = end;
        }
    }
    return runs;
}

}  // namespace

std::string svgStart(const Grid& grid, const std::string& style) {
    const int width = grid.columns * kCellWidth;
    const int height = grid.rows * kCellHeight;
    char text[512];
    std::snprintf(text, sizeof text,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                  "font-family=\"'DejaVu Sans Mono', Menlo, Consolas, 'Liberation Mono', monospace\" "
                  "font-size=\"%d\" shape-rendering=\"crispEdges\" "
                  "xml:space=\"preserve\">\n"
                  "<style>text{white-space:pre}"
                  ".b{animation:b %.3fs step-end infinite}.c{animation:b %.3fs step-end infinite}"
                  "@keyframes b{50%%{opacity:0}}",
                  width, height, width, height, kFontSize, kTextBlinkSeconds, kCursorBlinkSeconds);
    return text + style + "</style>\n";
}

// Every background first, so that no text a wide font draws past its cells
// is cut off by the next run's background.
void appendCells(std::string& out, const Grid& grid, const std::vector<bool>& drawn) {
    const std::vector<Run> runs = runsOf(grid, drawn);
    for (const Run& run : runs) appendBackground(out, grid, run);
    for (const Run& run : runs) appendText(out, grid, run);
}

// An underline takes the cell's lowest eighth, as the BIOS cursor lines 7 and 8 of 8.
void appendCursor(std::string& out, const Cursor& cursor) {
    if (cursor.shape == display::CursorShape::Hidden) return;
    const int height = cursor.shape == display::CursorShape::Block ? kCellHeight : kCellHeight / 8;
    appendRect(out, cursor.column * kCellWidth, (cursor.row + 1) * kCellHeight - height, kCellWidth, height,
               cursor.colour, " class=\"c\"");
    out += '\n';
}

std::string stillPicture(const Grid& grid) {
    std::string out = svgStart(grid, "");
    appendCells(out, grid);
    appendCursor(out, grid.cursor);
    out += kSvgEnd;
    return out;
}

}  // namespace pictures
