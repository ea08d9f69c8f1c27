#pragma once
// The point lists of the shapes' JSON texts: [[x, y], ...] on the 0..8191 grid.
#include <json/json.h>

#include "rules/shapes/ShapeGeometry.h"

namespace Rulepen {

// The non-null [x, y] pairs of the array converted to a width x height window (rounded, at most the
// size); false when the value is not an array or a pair is not two integers.
bool ReadGridPointList(const Json::Value& array, int width, int height, PointList& points);
// An [x, y] pair of integers; false for anything else.
bool ReadGridPair(const Json::Value& pair, wpPoint& grid);
// [[gx, gy], ...] of window points on the grid of a width x height window (cut toward zero).
Json::Value GridPointsJson(const PointList& points, int width, int height);
Json::Value GridPairJson(const wpPoint& point, int width, int height);

}  // namespace Rulepen
