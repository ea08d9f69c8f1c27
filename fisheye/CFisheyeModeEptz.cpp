// The e-PTZ operations the client-side modes share: every one fills a zeroed record and sends it
// through the play library's e-PTZ update.
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fisheye/CFisheyeMode.h"
#include "fisheye/SavedLayout.h"

namespace Fisheye {

namespace {
constexpr double kTwoPi = 6.2831852;
constexpr double kQuarter = 1.5707963;
constexpr double kThreeQuarters = 4.7123889;
constexpr int kFullTurn = 46080;  // 360 degrees in 1/128 degree

EptzRecord Zeroed() {
    EptzRecord record;
    std::memset(&record, 0, sizeof(record));
    return record;
}
}  // namespace

void CFisheyeMode::CallEptzUpdate(EptzRecord& record) {
    record.nodeIndex = nodeIndex_;
    if (port_ <= 0) {
        return;
    }
    record.result = reel_.FisheyeEptzUpdate(port_, &record, record.secondRegion);
}

void CFisheyeMode::ZoomEptzByWheel(int /*x*/, int /*y*/, int index, int delta) {
    EptzRecord record = Zeroed();
    record.command = delta < 0 ? kEptzZoomOut : kEptzZoomIn;
    record.window = index;
    record.arg8 = std::min(std::abs(delta / 10), 8);
    CallEptzUpdate(record);
}

std::array<int, 4> CFisheyeMode::GetEptzRect(int index) {
    EptzRecord record = Zeroed();
    record.command = kEptzGet;
    record.window = index;
    record.arg8 = 0;
    CallEptzUpdate(record);
    if (record.result == 0) {
        return {0, 0, 0, 0};
    }
    return {record.position[0], record.position[1], record.position[2], record.position[3]};
}

int CFisheyeMode::GetEptzValue(int index, int kind, bool second) {
    EptzRecord record = Zeroed();
    record.command = kEptzGet;
    record.window = index;
    record.arg8 = kind;
    record.secondRegion = second ? 1 : 0;
    CallEptzUpdate(record);
    return record.result == 0 ? 0 : record.value;
}

int CFisheyeMode::SetEptzPoint(int kind, int value) {
    EptzRecord record = Zeroed();
    record.command = kEptzSet;
    record.window = 0;
    record.arg8 = kind;
    record.value = value;
    CallEptzUpdate(record);
    return record.result;
}

double CFisheyeMode::Bearing(double x, double y, double cx, double cy) {
    if (x == cx && y == cy) {
        return 0.0;
    }
    double bearing = std::atan2(x - cx, cy - y);
    if (bearing < 0) {
        bearing += 2 * M_PI;
    }
    return bearing;
}

// Across the bearing 0 the short way round is meant, not a turn of almost a full circle.
int CFisheyeMode::RotationAngle(double pressBearing, double bearing) {
    double sweep = bearing - pressBearing;
    const bool pressNearStart = pressBearing >= 0 && pressBearing <= kQuarter;
    const bool pressNearEnd = pressBearing >= kThreeQuarters && pressBearing <= kTwoPi;
    const bool nowNearStart = bearing >= 0 && bearing <= kQuarter;
    const bool nowNearEnd = bearing >= kThreeQuarters && bearing <= kTwoPi;
    if (pressNearStart && nowNearEnd) {
        sweep -= kTwoPi;
    } else if (pressNearEnd && nowNearStart) {
        sweep += kTwoPi;
    }
    return static_cast<int>(sweep * 360.0 / kTwoPi * 128.0);
}

void CFisheyeMode::DragEptzView(int kind, int index, bool second, int axis, float pressX, float pressY, float x,
                                float y, const wpRect& rect) {
    EptzRecord record = Zeroed();
    record.window = index;
    record.secondRegion = second ? 1 : 0;
    if (kind == 0) {
        const double cx = (rect.left + rect.right) * 0.5;
        const double cy = (rect.top + rect.bottom) * 0.5;
        record.command = kEptzRotate;
        record.arg8 = RotationAngle(Bearing(pressX, pressY, cx, cy), Bearing(x, y, cx, cy));
        CallEptzUpdate(record);
        return;
    }
    if (kind != 1) {
        return;
    }
    if (axis == 1) {
        const double height = std::fabs(rect.bottom - rect.top);
        const int moved = static_cast<int>(y - pressY);
        if (height == 0 || moved == 0) {
            return;
        }
        record.command = y < pressY ? kEptzUp : kEptzDown;
        record.arg8 = static_cast<int>(std::abs(moved) * static_cast<double>(kFullTurn) / height);
    } else {
        const double width = std::fabs(rect.right - rect.left);
        const int moved = static_cast<int>(x - pressX);
        if (width == 0 || moved == 0) {
            return;
        }
        record.command = x < pressX ? kEptzLeft : kEptzRight;
        record.arg8 = static_cast<int>(std::abs(moved) * static_cast<double>(kFullTurn) / width);
    }
    CallEptzUpdate(record);
}

void CFisheyeMode::RestoreEptzTable(const SavedLayout& saved, EptzTable& table, bool panorama) {
    if (panorama) {
        table.values.panoramaValue = saved.value;
    } else {
        table.values.originalValue = saved.value;
    }
    table.values.valid = 1;
    for (const auto& [index, position] : saved.positions) {
        if (index < 0 || index > 8) {
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            table.windows[index].position[i] = position[i];
        }
        table.windows[index].valid = 1;
    }
}

int CFisheyeMode::PickNearest(const std::vector<std::pair<int, int>>& candidates) {
    int best = -1;
    int bestDistance = 0;
    for (const auto& [index, distance] : candidates) {
        if (best < 0 || (distance < bestDistance && distance != 0) || distance == bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace Fisheye
