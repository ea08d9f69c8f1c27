#pragma once
// Reading the analysis records' bytes back in the tests, at the offsets the records specify.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ScenekitTest {

inline int32_t Int32At(const uint8_t* base, int offset) {
    int32_t value = 0;
    std::memcpy(&value, base + offset, sizeof(value));
    return value;
}

inline int32_t Int32At(const std::vector<uint8_t>& bytes, int offset) {
    return Int32At(bytes.data(), offset);
}

inline double DoubleAt(const uint8_t* base, int offset) {
    double value = 0;
    std::memcpy(&value, base + offset, sizeof(value));
    return value;
}

inline std::string TextAt(const uint8_t* base, int offset) {
    return std::string(reinterpret_cast<const char*>(base + offset));
}

// The points of a polygon whose count lies at countOffset and whose points start at pointsOffset.
inline std::vector<std::pair<int, int>> PolygonAt(const uint8_t* base, int countOffset, int pointsOffset) {
    std::vector<std::pair<int, int>> points;
    const int count = Int32At(base, countOffset);
    for (int i = 0; i < count; ++i) {
        points.emplace_back(Int32At(base, pointsOffset + 8 * i), Int32At(base, pointsOffset + 8 * i + 4));
    }
    return points;
}

inline std::string PointsJson(const std::vector<std::pair<int, int>>& points) {
    std::string json = "[";
    for (size_t i = 0; i < points.size(); ++i) {
        json += (i == 0 ? "[" : ",[") + std::to_string(points[i].first) + "," +
                std::to_string(points[i].second) + "]";
    }
    return json + "]";
}

}  // namespace ScenekitTest
