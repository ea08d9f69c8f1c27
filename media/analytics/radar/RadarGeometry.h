#pragma once
// Geometry shared by the radar displays. Angles are degrees from the window's positive x axis towards
// its positive y axis: window y grows downwards, so larger angles turn clockwise and 270 points up.
#include "media/core/RectHelpers.h"

namespace Avcore {

// The point of a picture of sourceWidth x sourceHeight moved into one of targetWidth x targetHeight,
// rounded to whole pixels; (0, 0) when the source has no extent.
wpPoint ScalePointBetweenSizes(const wpPoint& point, int sourceWidth, int sourceHeight, int targetWidth,
                               int targetHeight);

// The start and end edge points of a sector of `angle` degrees around `direction`.
wpPoint RadarSectorStartPoint(int radius, double direction, double angle, const wpPoint& radar);
wpPoint RadarSectorEndPoint(int radius, double direction, double angle, const wpPoint& radar);

// Two points `distance` pixels either side of the midpoint of P and Q on its perpendicular; for a
// horizontal segment B lies above the midpoint and A below.
void PerpendicularBisectorPoints(const wpPoint& p, const wpPoint& q, int distance, wpPoint& a, wpPoint& b);

// The sector direction whose start edge passes through `start`: the inverse of RadarSectorStartPoint.
double RadarDirectionFromStart(double angle, const wpPoint& start, const wpPoint& radar);

// Length units per window pixel of a pixel line of the given real length.
float RadarScale(double distance, const wpPoint& lineStart, const wpPoint& lineEnd);
// The sector radius in window pixels of a detection range in hundredths of the length unit.
int RadarRadius(int detectionRange, float scale);
// The sector width in whole degrees of a detection angle in hundredths of a degree.
inline int RadarSectorAngle(int detectionAngle) {
    return detectionAngle / 100;
}

}  // namespace Avcore
