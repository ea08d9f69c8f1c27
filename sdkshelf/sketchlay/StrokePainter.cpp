#include "sdkshelf/sketchlay/StrokePainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Sketchlay {

namespace {

// The part of the segment from a to b inside [low, high] on both axes, by the parameters of its
// ends (Liang-Barsky); false when none of it is.
bool Clip(double& ax, double& ay, double& bx, double& by, double lowX, double lowY, double highX,
          double highY) {
    double enter = 0.0;
    double leave = 1.0;
    const double dx = bx - ax;
    const double dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - lowX, highX - ax, ay - lowY, highY - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            enter = std::max(enter, t);
        } else {
            leave = std::min(leave, t);
        }
    }
    if (enter > leave) {
        return false;
    }
    bx = ax + leave * dx;
    by = ay + leave * dy;
    ax = ax + enter * dx;
    ay = ay + enter * dy;
    return true;
}

}  // namespace

void StrokePainter::SetPen(platform::ColorRef colour, int width) {
    pixel_[0] = platform::redOf(colour);
    pixel_[1] = platform::greenOf(colour);
    pixel_[2] = platform::blueOf(colour);
    width_ = std::max(width, 1);
}

bool StrokePainter::Charge(std::int64_t pixels) {
    if (pixels > left_) {
        left_ = 0;  // the lines after a refused one are left out too
        return false;
    }
    left_ -= pixels;
    return true;
}

void StrokePainter::Fill(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, canvas_.width());
    bottom = std::min(bottom, canvas_.height());
    if (left >= right || top >= bottom) {
        return;
    }
    const std::size_t run = static_cast<std::size_t>(right - left) * 4;
    std::uint8_t* first = canvas_.data() + static_cast<std::size_t>(top) * canvas_.stride() + left * 4;
    std::memcpy(first, pixel_, 4);
    for (std::size_t filled = 4; filled < run; filled *= 2) {
        std::memcpy(first + filled, first, std::min(filled, run - filled));
    }
    for (int y = top + 1; y < bottom; ++y) {
        std::memcpy(first + static_cast<std::size_t>(y - top) * canvas_.stride(), first, run);
    }
}

// A pen wider than a pixel covers a square centred on each point of the line, as the platform's
// pen does; the span of each step is that square's side across the line.
bool StrokePainter::Line(platform::Point from, platform::Point to) {
    const int before = -(width_ - 1) / 2;
    if (from.x == to.x || from.y == to.y) {
        const int left = std::min(from.x, to.x);
        const int right = std::max(from.x, to.x);
        const int top = std::min(from.y, to.y);
        const int bottom = std::max(from.y, to.y);
        const std::int64_t l = std::max(left + before, 0);
        const std::int64_t r = std::min<std::int64_t>(std::int64_t{right} + before + width_, canvas_.width());
        const std::int64_t t = std::max(top + before, 0);
        const std::int64_t b =
            std::min<std::int64_t>(std::int64_t{bottom} + before + width_, canvas_.height());
        if (l >= r || t >= b) {
            return true;
        }
        // A level run is written as a block: it counts a pixel for every 16 of it on each row.
        if (!Charge((b - t) * (top == bottom ? 1 + (r - l) / 16 : r - l))) {
            return false;
        }
        Fill(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b));
        return true;
    }
    double ax = from.x;
    double ay = from.y;
    double bx = to.x;
    double by = to.y;
    const double margin = width_;
    if (!Clip(ax, ay, bx, by, -margin, -margin, canvas_.width() + margin, canvas_.height() + margin)) {
        return true;
    }
    int x = static_cast<int>(std::lround(ax));
    int y = static_cast<int>(std::lround(ay));
    const int endX = static_cast<int>(std::lround(bx));
    const int endY = static_cast<int>(std::lround(by));
    const int dx = std::abs(endX - x);
    const int dy = -std::abs(endY - y);
    const bool acrossIsY = dx >= -dy;  // a mostly level line steps in x and spans in y
    if (!Charge((std::int64_t{std::max(dx, -dy)} + 1) * width_)) {
        return false;
    }
    const int stepX = x < endX ? 1 : -1;
    const int stepY = y < endY ? 1 : -1;
    int error = dx + dy;
    const int width = canvas_.width();
    const int height = canvas_.height();
    const std::size_t stride = canvas_.stride();
    std::uint8_t* const pixels = canvas_.data();
    for (;;) {
        // The span of this step, written in place: the clip left at most the pen's width outside.
        if (acrossIsY && x >= 0 && x < width) {
            const int from = std::max(y + before, 0);
            const int to = std::min(y + before + width_, height);
            std::uint8_t* at =
                pixels + static_cast<std::size_t>(from) * stride + static_cast<std::size_t>(x) * 4;
            for (int row = from; row < to; ++row, at += stride) {
                std::memcpy(at, pixel_, 4);
            }
        } else if (!acrossIsY && y >= 0 && y < height) {
            const int from = std::max(x + before, 0);
            const int to = std::min(x + before + width_, width);
            std::uint8_t* at =
                pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(from) * 4;
            for (int column = from; column < to; ++column, at += 4) {
                std::memcpy(at, pixel_, 4);
            }
        }
        if (x == endX && y == endY) {
            return true;
        }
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

bool StrokePainter::Polyline(const std::vector<platform::Point>& points) {
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (!Line(points[i - 1], points[i])) {
            return false;
        }
    }
    return true;
}

bool StrokePainter::Box(platform::Point a, platform::Point b) {
    return Line(a, {b.x, a.y}) && Line({b.x, a.y}, b) && Line(b, {a.x, b.y}) && Line({a.x, b.y}, a);
}

}  // namespace Sketchlay
