/*
 * Measures and draws text in a bitmap font of fixed cells, scaled to the pen's size and turned by
 * an angle. Measuring, fitting and drawing share the same scale, character count and rounding, so
 * a measured size is the size that gets drawn. Draw and DrawTurned only settle the top left corner
 * and the angle; DrawFromTopLeft then goes through the target pixels and looks up the font pixel
 * behind each. Nothing is kept between calls.
 */
#include "sdkshelf/panekit/PaneText.h"

#include <algorithm>
#include <cmath>

#include "platform/BitmapFont.h"
#include "sdkshelf/panekit/PaneCallLog.h"

namespace Panekit {
namespace {

using platform::BitmapFont;

constexpr double kPi = 3.14159265358979323846;

// Rounds the whole run once and not each cell, so rounding errors do not add up along a long text.
int CellsWidth(std::size_t count, float scale) {
    return static_cast<int>(std::lround(static_cast<double>(count) * BitmapFont::kCellWidth * scale));
}

int CellHeight(float scale) {
    return static_cast<int>(std::lround(BitmapFont::kCellHeight * static_cast<double>(scale)));
}

}  // namespace

float PaneText::Scale(const wpPen* pen) {
    // Written as "not above zero" so that a NaN size also falls back to the font's own size.
    if (pen == nullptr || !(pen->size > 0)) {
        return 1.0f;
    }
    return pen->size / static_cast<float>(BitmapFont::kCellHeight);
}

// Gives one entry for each UTF-8 character, not for each byte, so widths count characters: the
// bytes 41 C3 A9 give 'A' and a single '?'.
std::u32string PaneText::Characters(const char* text) {
    std::u32string out;
    if (text == nullptr) {
        return out;
    }
    // Read as unsigned, because with a signed char the bytes from 0x80 up would be negative and
    // pass for ASCII below.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if ((*p & 0xC0) == 0x80) {
            continue;  // the rest of a character already counted
        }
        out.push_back(*p < 0x80 ? static_cast<char32_t>(*p) : U'?');
    }
    return out;
}

void PaneText::Measure(const wpPen* pen, const char* text, float* width, float* height) {
    const float scale = Scale(pen);
    if (width != nullptr) {
        *width = static_cast<float>(CellsWidth(Characters(text).size(), scale));
    }
    if (height != nullptr) {
        *height = static_cast<float>(CellHeight(scale));
    }
}

float PaneText::FittingSize(const wpPen* pen, const char* text, float room) {
    const float asked =
        pen == nullptr || !(pen->size > 0) ? static_cast<float>(BitmapFont::kCellHeight) : pen->size;
    const std::size_t count = Characters(text).size();
    // A size of one cell height or less is returned even if the text is too wide: fitting never
    // goes below the font's own size.
    if (asked <= BitmapFont::kCellHeight || static_cast<float>(CellsWidth(count, Scale(pen))) <= room) {
        return asked;
    }
    // Starts at the largest whole number of cell heights below the size asked for: 3.5 heights
    // start at 3, and exactly 3 start at 2, as 3 has just proved too wide. Whole steps keep the
    // font's pixels equally large. The search ends at 1 even if the text still does not fit.
    int cells = static_cast<int>(std::ceil(asked / BitmapFont::kCellHeight)) - 1;
    while (cells > 1 && static_cast<float>(CellsWidth(count, static_cast<float>(cells))) > room) {
        --cells;
    }
    return static_cast<float>(std::max(cells, 1) * BitmapFont::kCellHeight);
}

void PaneText::Draw(PaneCanvas& canvas, float x, float y, const wpPen* pen, const char* text) {
    DrawFromTopLeft(canvas, x, y, pen, text, 0);
}

void PaneText::DrawTurned(PaneCanvas& canvas, float x, float y, const wpPen* pen, const char* text,
                          float degrees) {
    // The top left lies the text's height above the bottom left, along the turned text's upward side.
    const double radians = degrees * kPi / 180.0;
    const double height = CellHeight(Scale(pen));
    // Positive angles turn anticlockwise on the screen. At 90 degrees the top left lies the height
    // to the left of the point and the text runs upwards; at 0 it lies straight above the point.
    DrawFromTopLeft(canvas, static_cast<float>(x - height * std::sin(radians)),
                    static_cast<float>(y - height * std::cos(radians)), pen, text, degrees);
}

void PaneText::DrawFromTopLeft(PaneCanvas& canvas, float x, float y, const wpPen* pen, const char* text,
                               float degrees) {
    const std::u32string characters = Characters(text);
    if (characters.empty()) {
        return;
    }
    const float scale = Scale(pen);
    const int width = CellsWidth(characters.size(), scale);
    const int height = CellHeight(scale);
    const wpColor colour = StrokeColour(pen == nullptr ? wpColor{255, 255, 255, 1}
                                                       : wpColor{pen->red, pen->green, pen->blue, pen->alpha});
    // A target pixel shows the font pixel that its centre falls on once turned back.
    const double radians = degrees * kPi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double corners[4][2] = {{0, 0}, {static_cast<double>(width), 0}, {0, static_cast<double>(height)},
                                  {static_cast<double>(width), static_cast<double>(height)}};
    // Zero is a valid start because the corner (0, 0) stays where it is. At 90 degrees a text 40
    // by 16 spans 0 to 16 across and -40 to 0 down.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const auto& corner : corners) {
        const double tx = corner[0] * c + corner[1] * s;
        const double ty = -corner[0] * s + corner[1] * c;
        minX = std::min(minX, tx);
        maxX = std::max(maxX, tx);
        minY = std::min(minY, ty);
        maxY = std::max(maxY, ty);
    }
    const platform::Rect& clip = canvas.clip();
    // Where the text lies, for tests that read what was drawn where.
    PaneCallLog::Add("Text.Drawn", text, wpPoint{static_cast<float>(x + minX), static_cast<float>(y + minY)},
                     wpPoint{static_cast<float>(x + maxX), static_cast<float>(y + maxY)},
                     wpRect{static_cast<float>(clip.left), static_cast<float>(clip.top),
                            static_cast<float>(clip.right), static_cast<float>(clip.bottom)});
    PaneCanvas::Stroke stroke(canvas, colour);
    // Cut to the clip here, so the loops visit only pixels that may be drawn. floor and ceil take
    // in the pixels that the text covers only in part.
    const int fromY = std::max(clip.top, static_cast<int>(std::floor(y + minY)));
    const int toY = std::min(clip.bottom, static_cast<int>(std::ceil(y + maxY)));
    const int fromX = std::max(clip.left, static_cast<int>(std::floor(x + minX)));
    const int toX = std::min(clip.right, static_cast<int>(std::ceil(x + maxX)));
    for (int py = fromY; py < toY; ++py) {
        for (int px = fromX; px < toX; ++px) {
            const double dx = px + 0.5 - x;
            const double dy = py + 0.5 - y;
            // Undoes the turn used for the corners: at 90 degrees the offset (4, -10) gives u = 10
            // along the text and v = 4 down from its top.
            const double u = dx * c - dy * s;
            const double v = dx * s + dy * c;
            // The box around a turned text also holds pixels that lie outside the text.
            if (u < 0 || v < 0 || u >= width || v >= height) {
                continue;
            }
            const int fontX = static_cast<int>(u / scale);
            const int fontY = static_cast<int>(v / scale);
            const std::size_t cell = static_cast<std::size_t>(fontX / BitmapFont::kCellWidth);
            // The width may have been rounded up, so its last pixel can fall just past the last
            // character.
            if (cell >= characters.size()) {
                continue;
            }
            const int gx = fontX % BitmapFont::kCellWidth;
            // What a cell has beyond the glyph's width and height is spacing, and stays blank.
            if (gx < BitmapFont::kGlyphWidth && fontY < BitmapFont::kGlyphHeight &&
                BitmapFont::pixel(characters[cell], gx, fontY)) {
                stroke.Mark(px, py);
            }
        }
    }
}

}  // namespace Panekit
