#include "sdkshelf/panekit/PaneCanvas.h"

#include <algorithm>
#include <cmath>

namespace Panekit {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Coordinates and widths are held within this distance of the raster's origin before they become
// ints: what a caller passes may be anything a float holds.
constexpr double kFar = 1 << 24;
// How far beyond the clip (past the pen) a line's end may lie and still be walked as given; an end
// further out is first moved along the line to that distance.
constexpr double kLineReach = 1024;

// The whole pixel a coordinate lies in (0 for no number).
int Whole(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int>(std::floor(std::clamp(value, -kFar, kFar)));
}

// The coordinate cut toward zero, as a rectangle's edges are.
int Truncated(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int>(std::clamp(value, -kFar, kFar));
}

// A pen of at least one pixel and at most as wide as it can matter over the clip.
int PenWidth(float width, const platform::Rect& clip) {
    const double most = static_cast<double>(clip.width()) + clip.height() + 2;
    return std::max(1, Whole(std::clamp(std::isnan(width) ? 1.0 : static_cast<double>(width), 1.0, most)));
}

// Cuts the segment (x0, y0)-(x1, y1) to the box [left, right] x [top, bottom] (Liang-Barsky);
// false when no part of it lies there. Ends inside the box stay as they are.
bool CutToBox(double& x0, double& y0, double& x1, double& y1, double left, double top, double right,
              double bottom) {
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) {
        return false;
    }
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    double enter = 0.0;
    double leave = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            enter = std::max(enter, t);
        } else {
            leave = std::min(leave, t);
        }
    }
    if (enter > leave) {
        return false;
    }
    const double startX = x0;
    const double startY = y0;
    if (leave < 1.0) {
        x1 = startX + leave * dx;
        y1 = startY + leave * dy;
    }
    if (enter > 0.0) {
        x0 = startX + enter * dx;
        y0 = startY + enter * dy;
    }
    return true;
}

// Steps of about a pixel along an arc of `length` pixels, at most as many as the clip can show
// apart (a far larger arc is walked in longer chords, each cut to the clip).
int ArcSteps(double length, const platform::Rect& clip, int least) {
    const double most = 16.0 * (static_cast<double>(clip.width()) + clip.height()) + 64.0;
    if (std::isnan(length)) {
        return least;
    }
    return std::max(least, static_cast<int>(std::ceil(std::clamp(length, 0.0, most))));
}

std::uint8_t Channel(double value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

// Degrees in [0, 360).
double Normalised(double degrees) {
    double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

// Whether `angle` lies within the sweep that starts at `start` (both in degrees, clockwise).
bool WithinSweep(double angle, double start, double sweep) {
    if (std::fabs(sweep) >= 360.0) {
        return true;
    }
    if (sweep < 0) {
        start += sweep;
        sweep = -sweep;
    }
    return Normalised(angle - start) <= sweep;
}

double AngleOf(double dx, double dy) {
    return Normalised(std::atan2(dy, dx) * 180.0 / kPi);
}

}  // namespace

float Opacity(const wpColor& colour) {
    return std::clamp(colour.alpha, 0.0f, 1.0f);
}

wpColor StrokeColour(wpColor colour) {
    colour.alpha = 1.0f;
    return colour;
}

PaneCanvas::PaneCanvas(platform::Raster& raster, const wpRect* clip) : raster_(raster) {
    clip_ = platform::Rect{0, 0, raster.width(), raster.height()};
    // Four zeros are no clip: callers without one pass that as the reference rectangle.
    if (clip == nullptr || (clip->left == 0 && clip->top == 0 && clip->right == 0 && clip->bottom == 0)) {
        return;
    }
    const float left = std::min(clip->left, clip->right);
    const float right = std::max(clip->left, clip->right);
    const float top = std::min(clip->top, clip->bottom);
    const float bottom = std::max(clip->top, clip->bottom);
    clip_.left = std::max(clip_.left, Whole(left));
    clip_.top = std::max(clip_.top, Whole(top));
    clip_.right = std::min(clip_.right, -Whole(-static_cast<double>(right)));
    clip_.bottom = std::min(clip_.bottom, -Whole(-static_cast<double>(bottom)));
    clip_.right = std::max(clip_.right, clip_.left);
    clip_.bottom = std::max(clip_.bottom, clip_.top);
}

// The colour laid over the pixel by its alpha; the pixel's own alpha grows as paint covers it.
void PaneCanvas::Blend(int x, int y, const wpColor& colour) {
    const double a = Opacity(colour);
    if (a <= 0.0 || !Contains(x, y)) {
        return;
    }
    std::uint8_t* p = raster_.data() + static_cast<std::size_t>(y) * raster_.stride() +
                      static_cast<std::size_t>(x) * 4;
    if (a >= 1.0) {
        p[0] = Channel(colour.red);
        p[1] = Channel(colour.green);
        p[2] = Channel(colour.blue);
        p[3] = 255;
        return;
    }
    const double under = p[3] / 255.0;
    const double out = a + under * (1.0 - a);
    const auto mix = [&](float top, std::uint8_t bottom) {
        return Channel((std::clamp(static_cast<double>(top), 0.0, 255.0) * a + bottom * under * (1.0 - a)) / out +
                       0.5);
    };
    p[0] = mix(colour.red, p[0]);
    p[1] = mix(colour.green, p[1]);
    p[2] = mix(colour.blue, p[2]);
    p[3] = Channel(out * 255.0 + 0.5);
}

PaneCanvas::Stroke::Stroke(PaneCanvas& canvas, const wpColor& colour)
    : canvas_(canvas), colour_(colour), opaque_(Opacity(colour) >= 1.0f) {
    if (!opaque_ && Opacity(colour) > 0.0f) {
        marks_.assign(static_cast<std::size_t>(canvas.clip_.width()) * canvas.clip_.height(), 0);
    }
}

PaneCanvas::Stroke::~Stroke() {
    if (marks_.empty()) {
        return;
    }
    const platform::Rect& clip = canvas_.clip_;
    for (int y = clip.top; y < clip.bottom; ++y) {
        const std::uint8_t* row = marks_.data() + static_cast<std::size_t>(y - clip.top) * clip.width();
        for (int x = clip.left; x < clip.right; ++x) {
            if (row[x - clip.left] != 0) {
                canvas_.Blend(x, y, colour_);
            }
        }
    }
}

void PaneCanvas::Stroke::Mark(int x, int y) {
    if (!canvas_.Contains(x, y)) {
        return;
    }
    if (opaque_) {
        canvas_.Blend(x, y, colour_);
        return;
    }
    if (!marks_.empty()) {
        const platform::Rect& clip = canvas_.clip_;
        marks_[static_cast<std::size_t>(y - clip.top) * clip.width() + (x - clip.left)] = 1;
    }
}

void PaneCanvas::Stroke::Span(int y, int fromX, int toX) {
    const platform::Rect& clip = canvas_.clip_;
    if (y < clip.top || y >= clip.bottom) {
        return;
    }
    const int from = std::max(fromX, clip.left);
    const int to = std::min(toX, clip.right);
    if (from >= to) {
        return;
    }
    // A row at once: the colour laid over it whole, or its marks set, not a call per pixel.
    if (opaque_) {
        canvas_.raster_.fillRow(y, from, to, platform::rgb(Channel(colour_.red), Channel(colour_.green),
                                                           Channel(colour_.blue)));
        return;
    }
    if (!marks_.empty()) {
        std::uint8_t* row = marks_.data() + static_cast<std::size_t>(y - clip.top) * clip.width();
        std::fill(row + (from - clip.left), row + (to - clip.left), std::uint8_t{1});
    }
}

void PaneCanvas::Stroke::Stamp(int x, int y, int width) {
    const platform::Rect& clip = canvas_.clip_;
    const int size = std::clamp(width, 1, clip.width() + clip.height() + 2);
    const int from = -(size - 1) / 2;
    // Only the rows of the clip.
    const int first = std::max(from, clip.top - y);
    const int last = std::min(from + size, clip.bottom - y);
    for (int dy = first; dy < last; ++dy) {
        Span(y + dy, x + from, x + from + size);
    }
}

void PaneCanvas::Stroke::Line(wpPoint from, wpPoint to, float width) {
    const platform::Rect& clip = canvas_.clip_;
    const int pen = PenWidth(width, clip);
    // Only the part of the line within reach of the clip is walked.
    double fromX = from.x;
    double fromY = from.y;
    double toX = to.x;
    double toY = to.y;
    const double reach = pen + kLineReach;
    if (!CutToBox(fromX, fromY, toX, toY, clip.left - reach, clip.top - reach, clip.right + reach,
                  clip.bottom + reach)) {
        return;
    }
    int x0 = Whole(fromX);
    int y0 = Whole(fromY);
    const int x1 = Whole(toX);
    const int y1 = Whole(toY);
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    // The pen's width lies across the line: a column of pixels along a flat line, a row along a
    // steep one, so a line ends where its end points are. Only the part of it within the clip.
    const bool flat = dx >= -dy;
    const int across = -(pen - 1) / 2;
    for (;;) {
        const int base = flat ? y0 : x0;
        const int first = std::max(across, (flat ? clip.top : clip.left) - base);
        const int last = std::min(across + pen, (flat ? clip.bottom : clip.right) - base);
        for (int k = first; k < last; ++k) {
            Mark(flat ? x0 : x0 + k, flat ? y0 + k : y0);
        }
        if (x0 == x1 && y0 == y1) {
            return;
        }
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void PaneCanvas::FillRect(float left, float top, float right, float bottom, const wpColor& colour) {
    Stroke stroke(*this, colour);
    const int fromX = Truncated(std::min(left, right));
    const int toX = Truncated(std::max(left, right));
    const int fromY = std::max(Truncated(std::min(top, bottom)), clip_.top);
    const int toY = std::min(Truncated(std::max(top, bottom)), clip_.bottom);
    for (int y = fromY; y < toY; ++y) {
        stroke.Span(y, fromX, toX);
    }
}

void PaneCanvas::Outline(wpPoint corner, wpPoint opposite, float width, const wpColor& colour) {
    Stroke stroke(*this, StrokeColour(colour));
    const wpPoint a{corner.x, corner.y};
    const wpPoint b{opposite.x, corner.y};
    const wpPoint c{opposite.x, opposite.y};
    const wpPoint d{corner.x, opposite.y};
    stroke.Line(a, b, width);
    stroke.Line(b, c, width);
    stroke.Line(c, d, width);
    stroke.Line(d, a, width);
    // The pen's square at each corner closes the corners of a wide outline.
    const int pen = PenWidth(width, clip_);
    for (const wpPoint& p : {a, b, c, d}) {
        stroke.Stamp(Whole(p.x), Whole(p.y), pen);
    }
}

void PaneCanvas::Line(wpPoint from, wpPoint to, float width, const wpColor& colour) {
    Stroke stroke(*this, StrokeColour(colour));
    stroke.Line(from, to, width);
}

void PaneCanvas::Pie(wpPoint centre, float startDegrees, float sweepDegrees, float radius, const wpColor& colour) {
    if (radius <= 0 || sweepDegrees == 0) {
        return;
    }
    Stroke stroke(*this, colour);
    const int fromY = Whole(static_cast<double>(centre.y) - radius);
    const int toY = Whole(static_cast<double>(centre.y) + radius) + 1;
    const int fromX = Whole(static_cast<double>(centre.x) - radius);
    const int toX = Whole(static_cast<double>(centre.x) + radius) + 1;
    const double limit = static_cast<double>(radius) * radius;
    for (int y = std::max(fromY, clip_.top); y < std::min(toY, clip_.bottom); ++y) {
        for (int x = std::max(fromX, clip_.left); x < std::min(toX, clip_.right); ++x) {
            const double dx = x + 0.5 - centre.x;
            const double dy = y + 0.5 - centre.y;
            if (dx * dx + dy * dy <= limit && WithinSweep(AngleOf(dx, dy), startDegrees, sweepDegrees)) {
                stroke.Mark(x, y);
            }
        }
    }
}

void PaneCanvas::SectorOutline(wpPoint centre, wpPoint startEdge, wpPoint endEdge, float radius, float width,
                               const wpColor& colour) {
    Stroke stroke(*this, StrokeColour(colour));
    const double start = AngleOf(startEdge.x - centre.x, startEdge.y - centre.y);
    double sweep = Normalised(AngleOf(endEdge.x - centre.x, endEdge.y - centre.y) - start);
    const auto edge = [&](double degrees) {
        const double radians = degrees * kPi / 180.0;
        return wpPoint{static_cast<float>(centre.x + radius * std::cos(radians)),
                       static_cast<float>(centre.y + radius * std::sin(radians))};
    };
    stroke.Line(centre, edge(start), width);
    stroke.Line(centre, edge(start + sweep), width);
    // Steps of about one pixel along the arc.
    const int steps = ArcSteps(sweep * kPi / 180.0 * radius, clip_, 1);
    wpPoint previous = edge(start);
    for (int i = 1; i <= steps; ++i) {
        const wpPoint next = edge(start + sweep * i / steps);
        stroke.Line(previous, next, width);
        previous = next;
    }
}

void PaneCanvas::EllipseOutline(float left, float top, float right, float bottom, float width,
                                const wpColor& colour) {
    Stroke stroke(*this, StrokeColour(colour));
    const double cx = (static_cast<double>(left) + right) / 2;
    const double cy = (static_cast<double>(top) + bottom) / 2;
    const double rx = std::fabs(static_cast<double>(right) - left) / 2;
    const double ry = std::fabs(static_cast<double>(bottom) - top) / 2;
    const int steps = ArcSteps(2 * kPi * std::max(rx, ry), clip_, 8);
    wpPoint previous{static_cast<float>(cx + rx), static_cast<float>(cy)};
    for (int i = 1; i <= steps; ++i) {
        const double t = 2 * kPi * i / steps;
        const wpPoint next{static_cast<float>(cx + rx * std::cos(t)), static_cast<float>(cy + ry * std::sin(t))};
        stroke.Line(previous, next, width);
        previous = next;
    }
}

wpColor PaneCanvas::ColourAt(wpPoint point) const {
    const int x = static_cast<int>(std::floor(point.x));
    const int y = static_cast<int>(std::floor(point.y));
    if (!Contains(x, y)) {
        return wpColor{0, 0, 0, 0};
    }
    const platform::ColorRef c = raster_.pixel(x, y);
    return wpColor{static_cast<float>(platform::redOf(c)), static_cast<float>(platform::greenOf(c)),
                   static_cast<float>(platform::blueOf(c)), raster_.alpha(x, y) / 255.0f};
}

}  // namespace Panekit
