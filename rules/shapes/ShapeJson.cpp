/*
 * Reads and writes shape points as JSON pairs on the grid, using the conversions of ShapeGeometry
 * for the window's size.
 */
#include "rules/shapes/ShapeJson.h"

namespace Rulepen {

bool ReadGridPair(const Json::Value& pair, wpPoint& grid) {
    // Type and length are checked before the elements are read; on failure the output keeps its
    // old value.
    if (!pair.isArray() || pair.size() != 2 || !pair[0].isInt() || !pair[1].isInt()) {
        return false;
    }
    grid = wpPoint{static_cast<float>(pair[0].asInt()), static_cast<float>(pair[1].asInt())};
    return true;
}

bool ReadGridPointList(const Json::Value& array, int width, int height, PointList& points) {
    if (!array.isArray()) {
        return false;
    }
    // Points are collected apart, so one bad element leaves the caller's list unchanged; null
    // elements are skipped.
    PointList read;
    for (const Json::Value& element : array) {
        if (element.isNull()) {
            continue;
        }
        wpPoint grid{};
        if (!ReadGridPair(element, grid)) {
            return false;
        }
        read.push_back(GridToPixel(grid, width, height, kGridMax, kGridMax));
    }
    // Appends to what the list already holds.
    points.insert(points.end(), read.begin(), read.end());
    return true;
}

Json::Value GridPairJson(const wpPoint& point, int width, int height) {
    const wpPoint grid = PixelToGrid(point, width, height, kGridMax, kGridMax);
    Json::Value pair(Json::arrayValue);
    // The fraction is cut: 4095.5 is written as 4095, which reads back as pixel 960 at width 1920.
    pair.append(static_cast<int>(grid.x));
    pair.append(static_cast<int>(grid.y));
    return pair;
}

Json::Value GridPointsJson(const PointList& points, int width, int height) {
    Json::Value list(Json::arrayValue);
    for (const wpPoint& point : points) {
        list.append(GridPairJson(point, width, height));
    }
    return list;
}

}  // namespace Rulepen
