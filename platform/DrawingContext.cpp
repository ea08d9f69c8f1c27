/*
 * Turns drawing calls into pixel writes on one raster, reached through target_, which points
 * either into a held window lock or at the selected bitmap. Shapes and text first become points or
 * row spans, then pass through plot and fillSpan, which do nothing without a target; setPixel and
 * the block copy write to the raster directly. Pen, brush, colours, modes, text scale and current
 * position are state kept between calls, so they must be set before the drawing that uses them.
 * Measuring text needs no target.
 */
#include "platform/DrawingContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/BitmapFont.h"
#include "platform/Windows.h"

namespace platform {
namespace {

// Code points of a UTF-8 text; a broken sequence gives U+FFFD and moves on by one byte.
std::vector<char32_t> decodeUtf8(const std::string& text) {
    // Two-byte example: C3 A9 has lead C3, whose top three bits are 110, so length is 2; 03
    // shifted left by 6 and joined with 29 gives E9.
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        // The length is checked against the end of the text before any following byte is read, so
        // a sequence cut off at the end becomes a replacement character.
        bool valid = length > 0 && i + length <= text.size();
        char32_t code = length == 1   ? lead
                        : length == 2 ? (lead & 0x1F)
                        : length == 3 ? (lead & 0x0F)
                                      : (lead & 0x07);
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(valid ? code : U'\uFFFD');
        i += valid ? length : 1;
    }
    return out;
}

// Yields at least one line, even for empty text, and a trailing newline adds an empty last line:
// "a\r\n" gives "a" and "". drawText depends on this for its height.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 1;
    }
}

}  // namespace

// target_ is read from the bitmap_ member because the parameter has already been moved from; this
// relies on bitmap_ being declared before target_.
DrawingContext::DrawingContext(std::shared_ptr<Raster> bitmap)
    : bitmap_(std::move(bitmap)), target_(bitmap_.get()) {}

// The lock must not be null, since its raster is taken at once. windowLock_ has to stay declared
// before target_ for the same reason as bitmap_ above.
DrawingContext::DrawingContext(std::unique_ptr<RasterLock> windowLock)
    : windowLock_(std::move(windowLock)), target_(&windowLock_->raster()) {}

std::unique_ptr<DrawingContext> DrawingContext::forWindow(HWND window) {
    auto lock = Windows::lockRaster(window);
    if (!lock) {
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not reach, hence the plain new. The
    // window's raster stays locked until the returned context is destroyed, so keep such contexts
    // short-lived.
    return std::unique_ptr<DrawingContext>(new DrawingContext(std::move(lock)));
}

std::shared_ptr<Raster> DrawingContext::createBitmap(int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    return std::make_shared<Raster>(width, height);
}

// A null result means either that this is a window context, where nothing changes, or that no
// bitmap was selected before. Passing null deselects, after which drawing calls have no target.
std::shared_ptr<Raster> DrawingContext::selectBitmap(std::shared_ptr<Raster> bitmap) {
    if (windowLock_) {
        return nullptr;
    }
    auto previous = std::move(bitmap_);
    bitmap_ = std::move(bitmap);
    // target_ is a bare pointer into the shared bitmap, so it must be updated with every change of
    // bitmap_; otherwise it could outlive the raster it points to.
    target_ = bitmap_.get();
    return previous;
}

// Like the setters below, hands back the old value so that a caller can restore it after drawing.
Pen DrawingContext::selectPen(const Pen& pen) {
    return std::exchange(pen_, pen);
}
Brush DrawingContext::selectBrush(const Brush& brush) {
    return std::exchange(brush_, brush);
}
ColorRef DrawingContext::setTextColor(ColorRef color) {
    return std::exchange(textColor_, color);
}
ColorRef DrawingContext::setBackgroundColor(ColorRef color) {
    return std::exchange(backgroundColor_, color);
}
// Only OPAQUE is ever tested for, so any other value leaves the background behind text untouched.
int DrawingContext::setBackgroundMode(int mode) {
    return std::exchange(backgroundMode_, mode);
}
FillMode DrawingContext::setFillMode(FillMode mode) {
    return std::exchange(fillMode_, mode);
}
// Clamping keeps every glyph at least one pixel per dot: a scale of 0 becomes 1 and 40 becomes 16.
// The result is the previous scale, not the clamped one.
int DrawingContext::setTextScale(int scale) {
    return std::exchange(textScale_, std::clamp(scale, 1, 16));
}

void DrawingContext::plot(int x, int y, ColorRef color) {
    if (target_ != nullptr) {
        target_->setPixel(x, y, color);
    }
}

// A pen wider than one pixel covers a square centred on the point.
void DrawingContext::stamp(int x, int y) {
    if (pen_.style == PenStyle::Null) {
        return;
    }
    const int width = std::max(pen_.width, 1);
    // Integer division rounds toward zero, so an even width has its extra pixel to the right and
    // below: width 3 covers offsets -1 to 1, width 2 covers 0 to 1.
    const int from = -(width - 1) / 2;
    for (int dy = from; dy < from + width; ++dy) {
        for (int dx = from; dx < from + width; ++dx) {
            plot(x + dx, y + dy, pen_.color);
        }
    }
}

void DrawingContext::fillSpan(int y, int fromX, int toX, ColorRef color) {
    if (target_ != nullptr) {
        target_->fillRow(y, fromX, toX, color);
    }
}

// Bresenham's line in integers for all directions, stamping the pen at each step. From (0,0) to
// (3,1) it visits (0,0), (1,0), (2,1) and (3,1). With includeEnd false the last point is left out,
// so a zero-length segment draws nothing.
void DrawingContext::drawSegment(Point from, Point to, bool includeEnd) {
    int x = from.x;
    int y = from.y;
    const int dx = std::abs(to.x - x);
    // Kept negative so that one error term serves both axes: an x step adds dy and lowers it, a y
    // step adds dx and raises it.
    const int dy = -std::abs(to.y - y);
    const int stepX = x < to.x ? 1 : -1;
    const int stepY = y < to.y ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        const bool atEnd = x == to.x && y == to.y;
        if (atEnd && !includeEnd) {
            return;
        }
        stamp(x, y);
        if (atEnd) {
            return;
        }
        // Both tests must use the same doubled value taken before either step; when both pass, the
        // move is diagonal.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

// Unlike plot, reports whether the pixel lay inside the raster.
bool DrawingContext::setPixel(int x, int y, ColorRef color) {
    if (target_ == nullptr || !target_->contains(x, y)) {
        return false;
    }
    target_->setPixel(x, y, color);
    return true;
}

// Without a target the result is 0, which cannot be told apart from a pixel whose colour value is
// 0.
ColorRef DrawingContext::pixel(int x, int y) const {
    return target_ != nullptr ? target_->pixel(x, y) : 0;
}

Point DrawingContext::moveTo(int x, int y) {
    return std::exchange(position_, Point{x, y});
}

bool DrawingContext::lineTo(int x, int y) {
    if (target_ == nullptr) {
        return false;
    }
    // Because the end is left out, a chain of lineTo calls starts each new segment on the joint
    // the previous one skipped. The position moves only when there is a target.
    drawSegment(position_, Point{x, y}, false);
    position_ = Point{x, y};
    return true;
}

bool DrawingContext::polyline(const std::vector<Point>& points) {
    if (target_ == nullptr || points.size() < 2) {
        return false;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Only the last segment draws its end point; every earlier one stops short of the vertex
        // where the next begins. The current position is neither used nor changed.
        drawSegment(points[i - 1], points[i], i + 1 == points.size());
    }
    return true;
}

bool DrawingContext::rectangle(int left, int top, int right, int bottom) {
    if (target_ == nullptr) {
        return false;
    }
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    // The fill goes first so that the outline is drawn over its edges.
    if (!brush_.hollow) {
        // Without a pen the fill stops one pixel short of the right and bottom edges.
        const int shrink = pen_.style == PenStyle::Null ? 1 : 0;
        for (int y = top; y < bottom - shrink; ++y) {
            fillSpan(y, left, right - shrink, brush_.color);
        }
    }
    // The right and bottom edges are exclusive, so the outline runs one pixel inside them:
    // rectangle(0, 0, 10, 5) has its far corner at (9, 4). An empty rectangle gets no outline,
    // while a 1 x 1 one becomes a single stamp.
    if (pen_.style != PenStyle::Null && right > left && bottom > top) {
        const std::vector<Point> outline{
            {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
        polyline(outline);
    }
    return true;
}

// Uses the brush passed in, not the selected one, and draws no outline. A hollow brush counts as
// success with nothing painted.
bool DrawingContext::fillRect(const Rect& rect, const Brush& brush) {
    if (target_ == nullptr) {
        return false;
    }
    if (brush.hollow) {
        return true;
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        fillSpan(y, rect.left, rect.right, brush.color);
    }
    return true;
}

bool DrawingContext::frameRect(const Rect& rect, const Brush& brush) {
    if (target_ == nullptr) {
        return false;
    }
    // An empty rectangle must stop here, because rect.bottom - 1 and rect.right - 1 would
    // otherwise draw edges outside it.
    if (brush.hollow || rect.width() <= 0 || rect.height() <= 0) {
        return true;
    }
    fillSpan(rect.top, rect.left, rect.right, brush.color);
    fillSpan(rect.bottom - 1, rect.left, rect.right, brush.color);
    for (int y = rect.top; y < rect.bottom; ++y) {
        plot(rect.left, y, brush.color);
        plot(rect.right - 1, y, brush.color);
    }
    return true;
}

// Tests the centre of every pixel in the box against an outer ellipse and one smaller by the pen
// width. Pixels between the two take the pen colour, those within the inner one the brush. The
// cost therefore grows with the area of the box, even for a hollow ellipse.
bool DrawingContext::ellipse(int left, int top, int right, int bottom) {
    if (target_ == nullptr) {
        return false;
    }
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0;
    const double ry = (bottom - top) / 2.0;
    if (rx <= 0 || ry <= 0) {
        return true;
    }
    const int penWidth = pen_.style == PenStyle::Null ? 0 : std::max(pen_.width, 1);
    auto inside = [&](int x, int y, double a, double b) {
        // A pen at least as wide as a radius leaves no inner ellipse, so the whole shape is
        // painted in the pen colour. The check also prevents a division by zero.
        if (a <= 0 || b <= 0) {
            return false;
        }
        // The 0.5 moves to the pixel centre. In a 4 x 4 box at the origin, pixel (0,0) gives u = v
        // = -0.75 and a sum of 1.125, so it is outside; pixel (1,0) gives 0.625 and is inside.
        const double u = (x + 0.5 - cx) / a;
        const double v = (y + 0.5 - cy) / b;
        return u * u + v * v <= 1.0;
    };
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (!inside(x, y, rx, ry)) {
                continue;
            }
            // With a null pen both ellipses are equal, so every pixel that passed the first test
            // ends here and takes the brush, if it is not hollow.
            if (inside(x, y, rx - penWidth, ry - penWidth)) {
                if (!brush_.hollow) {
                    plot(x, y, brush_.color);
                }
                continue;
            }
            plot(x, y, penWidth > 0 ? pen_.color : brush_.color);
        }
    }
    return true;
}

// Fills first, then draws the closed outline on top. Two points are accepted but have no interior,
// so they give only a line.
bool DrawingContext::polygon(const std::vector<Point>& points) {
    if (target_ == nullptr || points.size() < 2) {
        return false;
    }
    if (!brush_.hollow && points.size() >= 3) {
        int top = points[0].y;
        int bottom = points[0].y;
        for (const auto& p : points) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        // Scan lines through pixel centres; each crossing carries the edge's direction.
        for (int y = std::max(top, 0); y <= std::min(bottom, target_->height() - 1); ++y) {
            const double scan = y + 0.5;
            std::vector<std::pair<double, int>> crossings;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const Point a = points[i];
                const Point b = points[(i + 1) % points.size()];
                // Both ends on one side means the edge does not cross this row. Horizontal edges
                // always end here, which keeps the division below from having a zero divisor.
                if ((a.y <= scan) == (b.y <= scan)) {
                    continue;
                }
                const double x = a.x + (scan - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
                crossings.emplace_back(x, b.y > a.y ? 1 : -1);
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
                // Alternate flips between 0 and 1 at each crossing; Winding adds the edge
                // directions. Where a self-crossing star overlaps itself the winding sum reaches 2
                // and the centre is filled, while Alternate returns to 0 and leaves a hole.
                winding = fillMode_ == FillMode::Alternate ? (winding ^ 1) : winding + crossings[i].second;
                if (winding == 0) {
                    continue;
                }
                // Selects the pixels whose centres lie from the left crossing up to, but not
                // including, the right one. Crossings at 0 and 4 give pixels 0 to 3, so polygons
                // sharing an edge do not both fill the same pixel.
                const int from = static_cast<int>(std::ceil(crossings[i].first - 0.5));
                const int to = static_cast<int>(std::ceil(crossings[i + 1].first - 0.5));
                fillSpan(y, from, to, brush_.color);
            }
        }
    }
    std::vector<Point> closed = points;
    closed.push_back(points.front());
    if (pen_.style != PenStyle::Null) {
        polyline(closed);
    }
    return true;
}

void DrawingContext::drawGlyph(char32_t character, int x, int y) {
    const int s = textScale_;
    // The background covers the whole character cell, not just the glyph, and must come first or
    // it would erase the dots.
    if (backgroundMode_ == OPAQUE) {
        for (int row = 0; row < BitmapFont::kCellHeight * s; ++row) {
            fillSpan(y + row, x, x + BitmapFont::kCellWidth * s, backgroundColor_);
        }
    }
    for (int gy = 0; gy < BitmapFont::kGlyphHeight; ++gy) {
        for (int gx = 0; gx < BitmapFont::kGlyphWidth; ++gx) {
            if (!BitmapFont::pixel(character, gx, gy)) {
                continue;
            }
            for (int dy = 0; dy < s; ++dy) {
                // Each font dot becomes a block of s by s pixels, built from s row spans.
                fillSpan(y + gy * s + dy, x + gx * s, x + (gx + 1) * s, textColor_);
            }
        }
    }
}

// Draws a single row of cells: line breaks are not interpreted here, drawText splits them
// beforehand. The current position plays no part.
bool DrawingContext::textOut(int x, int y, const std::string& utf8) {
    if (target_ == nullptr) {
        return false;
    }
    int at = x;
    for (char32_t character : decodeUtf8(utf8)) {
        drawGlyph(character, at, y);
        at += BitmapFont::kCellWidth * textScale_;
    }
    return true;
}

// Counts code points rather than bytes, matching the advance in textOut. Empty text has width 0
// but still a full line height.
Size DrawingContext::textExtent(const std::string& utf8) const {
    const int count = static_cast<int>(decodeUtf8(utf8).size());
    return Size{count * BitmapFont::kCellWidth * textScale_, BitmapFont::kCellHeight * textScale_};
}

int DrawingContext::drawText(const std::string& utf8, Rect& rect, std::uint32_t format) {
    const std::vector<std::string> lines =
        (format & DT_SINGLELINE) != 0 ? std::vector<std::string>{utf8} : splitLines(utf8);
    const int lineHeight = BitmapFont::kCellHeight * textScale_;
    const int height = lineHeight * static_cast<int>(lines.size());
    int widest = 0;
    for (const auto& line : lines) {
        widest = std::max(widest, textExtent(line).cx);
    }
    // Measuring comes before the target check, so it works in a context without a bitmap. Left and
    // top stay fixed while right and bottom are moved to fit.
    if ((format & DT_CALCRECT) != 0) {
        rect.right = rect.left + widest;
        rect.bottom = rect.top + height;
        return height;
    }
    if (target_ == nullptr) {
        return 0;
    }
    int y = rect.top;
    // Vertical placement applies only to single-line text; several lines start at the top whatever
    // the flags. If both flags are set, centring wins over the bottom.
    if ((format & DT_SINGLELINE) != 0 && (format & DT_VCENTER) != 0) {
        y = rect.top + (rect.height() - height) / 2;
    } else if ((format & DT_SINGLELINE) != 0 && (format & DT_BOTTOM) != 0) {
        y = rect.bottom - height;
    }
    for (const auto& line : lines) {
        const int width = textExtent(line).cx;
        int x = rect.left;
        if ((format & DT_CENTER) != 0) {
            // Five characters at scale 1 are 30 pixels wide, so in a rectangle of width 100 they
            // start 35 from its left. Text wider than the rectangle starts left of it and is not
            // cut to it.
            x = rect.left + (rect.width() - width) / 2;
        } else if ((format & DT_RIGHT) != 0) {
            x = rect.right - width;
        }
        textOut(x, y, line);
        y += lineHeight;
    }
    return height;
}

bool DrawingContext::bitBlt(int x, int y, int width, int height, DrawingContext* source, int sourceX,
                            int sourceY, std::uint32_t operation) {
    if (target_ == nullptr || width < 0 || height < 0) {
        return false;
    }
    // These three operations only fill, so the source may be null and its coordinates are ignored.
    if (operation == PATCOPY || operation == BLACKNESS || operation == WHITENESS) {
        const ColorRef color = operation == PATCOPY     ? brush_.color
                               : operation == BLACKNESS ? rgb(0, 0, 0)
                                                        : rgb(255, 255, 255);
        if (operation == PATCOPY && brush_.hollow) {
            return true;
        }
        for (int row = 0; row < height; ++row) {
            fillSpan(y + row, x, x + width, color);
        }
        return true;
    }
    if (operation != SRCCOPY || source == nullptr || source->target_ == nullptr) {
        return false;
    }
    // A plain copy is a stretch with equal sizes, which maps each pixel to itself.
    return stretchBlt(x, y, width, height, *source, sourceX, sourceY, width, height, operation);
}

bool DrawingContext::stretchBlt(int x, int y, int width, int height, DrawingContext& source, int sourceX,
                                int sourceY, int sourceWidth, int sourceHeight, std::uint32_t operation) {
    if (target_ == nullptr || source.target_ == nullptr || operation != SRCCOPY || width <= 0 ||
        height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
        return false;
    }
    const Raster& from = *source.target_;
    // Gather first: the source and the target may be the same raster.
    struct Sample {
        bool present = false;
        std::uint8_t rgba[4] = {0, 0, 0, 0};
    };
    std::vector<Sample> block(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        // Picks the nearest earlier source row without blending: 2 rows stretched to 4 are read as
        // 0, 0, 1, 1, and 4 shrunk to 2 as 0, 2. The product is formed in 64 bits so that large
        // sizes do not overflow.
        const int sy = sourceY + static_cast<int>(static_cast<long long>(row) * sourceHeight / height);
        for (int column = 0; column < width; ++column) {
            const int sx = sourceX + static_cast<int>(static_cast<long long>(column) * sourceWidth / width);
            // Positions outside the source stay marked absent, and the second pass leaves the
            // target pixels there as they were.
            if (!from.contains(sx, sy)) {
                continue;
            }
            Sample& sample = block[static_cast<std::size_t>(row) * width + column];
            sample.present = true;
            std::copy_n(from.data() + (static_cast<std::size_t>(sy) * from.width() + sx) * 4, 4, sample.rgba);
        }
    }
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const Sample& sample = block[static_cast<std::size_t>(row) * width + column];
            if (sample.present) {
                // Alpha is carried over with the colour, replacing the target's value rather than
                // blending with it.
                target_->setPixel(x + column, y + row, rgb(sample.rgba[0], sample.rgba[1], sample.rgba[2]),
                                  sample.rgba[3]);
            }
        }
    }
    return true;
}

}  // namespace platform
