/*
 * Pure calculations for placing a radar's sector and measuring line on a picture, with no state
 * kept between calls. The sector functions turn a direction and an opening angle into edge points,
 * and one of them recovers the direction from such a point. RadarScale turns a line of known
 * length into units per pixel, which RadarRadius then uses to get a range in pixels.
 */
#include "media/analytics/radar/RadarGeometry.h"

#include <cmath>

namespace Avcore {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;

// Gives the point relative to a centre at 0, 0; the two callers add the radar's position.
wpPoint SectorEdgePoint(int radius, double edge) {
    const double radians = edge * kPi / 180.0;
    return wpPoint{static_cast<float>(std::cos(radians) * radius), static_cast<float>(std::sin(radians) * radius)};
}

// Adding 0.5 before the cut rounds positive values to the nearest pixel: 50 of 200 scaled to 350
// is 87.5 and becomes 88.
float RoundedScaled(float value, int source, int target) {
    const float quotient = value / static_cast<float>(source);
    return static_cast<float>(static_cast<int>(quotient * static_cast<float>(target) + 0.5f));
}

}  // namespace

wpPoint ScalePointBetweenSizes(const wpPoint& point, int sourceWidth, int sourceHeight, int targetWidth,
                               int targetHeight) {
    if (sourceWidth == 0 || sourceHeight == 0) {
        return wpPoint{0, 0};
    }
    return wpPoint{RoundedScaled(point.x, sourceWidth, targetWidth), RoundedScaled(point.y, sourceHeight, targetHeight)};
}

wpPoint RadarSectorStartPoint(int radius, double direction, double angle, const wpPoint& radar) {
    // Half the opening lies on each side of the direction. Radius 100, direction 270 and angle 90
    // put the start edge at 225 degrees, about 70.7 left of the radar and 70.7 above it.
    const wpPoint edge = SectorEdgePoint(radius, direction - angle * 0.5);
    return wpPoint{edge.x + radar.x, edge.y + radar.y};
}

wpPoint RadarSectorEndPoint(int radius, double direction, double angle, const wpPoint& radar) {
    const wpPoint edge = SectorEdgePoint(radius, direction + angle * 0.5);
    return wpPoint{edge.x + radar.x, edge.y + radar.y};
}

void PerpendicularBisectorPoints(const wpPoint& p, const wpPoint& q, int distance, wpPoint& a, wpPoint& b) {
    const wpPoint mid{(p.x + q.x) / 2, (p.y + q.y) / 2};
    const float d = static_cast<float>(distance);
    // A vertical segment has no finite slope, so it is handled before the division; here A lies to
    // the right and B to the left.
    if (p.x == q.x) {
        b = wpPoint{p.x - d, mid.y};
        a = wpPoint{p.x + d, mid.y};
        return;
    }
    const float slope = (p.y - q.y) / (p.x - q.x);
    // Each case keeps B above the midpoint. For P 0, 0 and Q 100, 100 with distance 10, the slope
    // is 1 and B is about 57.1, 42.9, A about 42.9, 57.1.
    if (slope > 0) {
        const float t = std::atan(slope);
        b = wpPoint{mid.x + d * std::sin(t), mid.y - d * std::cos(t)};
        a = wpPoint{mid.x - d * std::sin(t), mid.y + d * std::cos(t)};
    } else if (slope == 0) {
        b = wpPoint{mid.x, mid.y - d};
        a = wpPoint{mid.x, mid.y + d};
    } else {
        const float u = std::atan(-slope);
        b = wpPoint{mid.x - d * std::sin(u), mid.y - d * std::cos(u)};
        a = wpPoint{mid.x + d * std::sin(u), mid.y + d * std::cos(u)};
    }
}

double RadarDirectionFromStart(double angle, const wpPoint& start, const wpPoint& radar) {
    const int dx = static_cast<int>(start.x - radar.x);
    const int dy = static_cast<int>(start.y - radar.y);
    float a = 0;
    if (dx == 0) {
        a = kHalfPi;
        if (dy < 0) {
            a = kTwoPi - a;
        }
    } else {
        // The arctangent of the absolute ratio only covers 0 to 90 degrees, so the signs of dx and
        // dy then choose the quadrant. For dx and dy of -70 the 45 degrees become 225, and an
        // opening of 90 adds 45 to give the direction 270.
        a = std::atan(std::fabs(static_cast<float>(dy) / static_cast<float>(dx)));
        if (dx > 0 && dy < 0) {
            a = kTwoPi - a;
        } else if (dx < 0) {
            a = dy < 0 ? a + kPi : kPi - a;
        }
    }
    double direction = a * 180.0 / kPi + angle * 0.5;
    if (direction > 360) {
        direction -= 360;
    }
    return direction;
}

float RadarScale(double distance, const wpPoint& lineStart, const wpPoint& lineEnd) {
    const float dx = lineStart.x - lineEnd.x;
    const float dy = lineStart.y - lineEnd.y;
    const float length = std::sqrt(dy * dy + dx * dx);
    // The added 0.5 keeps the divisor above zero when both ends coincide. A distance of 50 over
    // 100 pixels gives about 0.4975.
    return static_cast<float>(distance / (length + 0.5));
}

int RadarRadius(int detectionRange, float scale) {
    // A scale of 0 makes this infinite or not a number rather than stopping the program, and the
    // check below catches it before the cast to int. A range of 5000 at scale 0.5 gives 100
    // pixels.
    const double radius = detectionRange / 100.0 / scale;
    // A scale of 0 (or a broken one) has no radius in pixels; the callers fall back to their defaults.
    if (!(scale > 0) || !std::isfinite(radius) || std::fabs(radius) > 1e9) {
        return 0;
    }
    return static_cast<int>(radius);
}

}  // namespace Avcore
