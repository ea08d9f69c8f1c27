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
// The three bearing limits are rounded radians for a full, a quarter and three quarters of a turn;
// RotationAngle uses them to tell which side of straight up a bearing lies on.
constexpr double kThreeQuarters = 4.7123889;
constexpr int kFullTurn = 46080;  // 360 degrees in 1/128 degree

// Fields a caller doesn't set go out as 0. The zero result matters too: it is what callers read as
// failure when CallEptzUpdate returns without sending.
EptzRecord Zeroed() {
    EptzRecord record;
    std::memset(&record, 0, sizeof(record));
    return record;
}
}  // namespace

void CFisheyeMode::CallEptzUpdate(EptzRecord& record) {
    // The node index is filled in here for every operation, so callers leave it alone.
    record.nodeIndex = nodeIndex_;
    // With no usable port the record's result stays as the caller left it, so a record used twice
    // must have its result cleared before the second call.
    if (port_ <= 0) {
        return;
    }
    record.result = reel_.FisheyeEptzUpdate(port_, &record, record.secondRegion);
}

void CFisheyeMode::ZoomEptzByWheel(int /*x*/, int /*y*/, int index, int delta) {
    EptzRecord record = Zeroed();
    record.command = delta < 0 ? kEptzZoomOut : kEptzZoomIn;
    record.window = index;
    // One step per 10 units of delta, at most 8: a delta of 50 gives 5, a delta of 120 gives 12
    // and is cut to 8. Below 10 the step is 0, but the command is still sent.
    record.arg8 = std::min(std::abs(delta / 10), 8);
    CallEptzUpdate(record);
}

std::array<int, 4> CFisheyeMode::GetEptzRect(int index) {
    EptzRecord record = Zeroed();
    record.command = kEptzGet;
    record.window = index;
    record.arg8 = 0;
    CallEptzUpdate(record);
    // Four zeros stand for a failed get, so a caller can't tell them from a window that really
    // reports zeros.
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
    // A failed get and a stored value of 0 both come back as 0.
    return record.result == 0 ? 0 : record.value;
}

int CFisheyeMode::SetEptzPoint(int kind, int value) {
    EptzRecord record = Zeroed();
    record.command = kEptzSet;
    // The value is always set through window 0; kind selects which one. The return is the
    // library's result, or 0 when the port kept the record from being sent.
    record.window = 0;
    record.arg8 = kind;
    record.value = value;
    CallEptzUpdate(record);
    return record.result;
}

double CFisheyeMode::Bearing(double x, double y, double cx, double cy) {
    // The centre has no direction, so it counts as straight up.
    if (x == cx && y == cy) {
        return 0.0;
    }
    // The arguments are swapped against the usual atan2(y, x), and y is flipped because it grows
    // downwards on screen. That puts 0 at the top and runs clockwise: a point to the right gives
    // π/2, one to the left gives -π/2, which the next step lifts to 3π/2.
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
    // Only a drag between the two quarters beside straight up is corrected. From 350 to 10 degrees
    // the raw sweep is -340; adding a full turn makes it 20 degrees, about 2560 in 1/128 degree.
    // The opposite drag gives about -2560.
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
        // Rotation is measured around the middle of the rectangle, so the points and the rectangle
        // must share one coordinate system.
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
        // Movement is cut to whole pixels, so a drag of less than one pixel sends nothing.
        const int moved = static_cast<int>(y - pressY);
        if (height == 0 || moved == 0) {
            return;
        }
        record.command = y < pressY ? kEptzUp : kEptzDown;
        // Dragging across the whole height equals a full turn: 100 pixels in a height of 400 give
        // 11520, which is 90 degrees. The amount is never negative; the command carries the
        // direction.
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
    // The table is marked valid even when no window position was saved. Only the chosen value and
    // the listed windows are written; everything else in the table keeps what it held.
    table.values.valid = 1;
    for (const auto& [index, position] : saved.positions) {
        // The table is indexed directly by the saved window number, so numbers outside 0 to 8 are
        // skipped to keep the writes in bounds.
        if (index < 0 || index > 8) {
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            table.windows[index].position[i] = position[i];
        }
        table.windows[index].valid = 1;
    }
}

void CFisheyeMode::NudgeEptz(int16_t dx, int16_t dy, int index, int reference) {
    EptzRecord record = Zeroed();
    record.command = kEptzGet;
    record.window = index;
    record.arg8 = reference;
    CallEptzUpdate(record);
    if (record.result == 0) {
        return;
    }
    // The record from the get is reused, so the other two position values go back as the library
    // reported them and only the first two move.
    record.position[0] += dx;
    record.position[1] += dy;
    record.command = kEptzSet;
    record.arg8 = reference;
    // The get may have left an outline pointer and a success result in the record; both are
    // cleared so that the set starts without them.
    record.outline = nullptr;
    record.result = 0;
    CallEptzUpdate(record);
}

void CFisheyeMode::MoveEptzByDrag(int kind, float pressX, float pressY, float x, float y, const wpRect& cell,
                                  int index) {
    const double width = cell.right - cell.left;
    const double height = cell.bottom - cell.top;
    if (width == 0 || height == 0) {
        return;  // a cell without size steers nothing
    }
    // The offset is scaled so that the cell's full size is 8191: 50 pixels in a cell 400 wide give
    // 1023. Kind 2 adds that to the position, while other kinds send 1023 / 5 = 204 as the speed.
    const int dx = static_cast<int>((x - pressX) * 8191.0 / width);
    const int dy = static_cast<int>((y - pressY) * 8191.0 / height);
    EptzRecord record = Zeroed();
    record.window = index;
    if (kind == 2) {
        record.command = kEptzGet;
        record.arg8 = 2;
        CallEptzUpdate(record);
        if (record.result == 0) {
            return;
        }
        record.position[0] += dx;
        record.position[1] += dy;
        record.command = kEptzSet;
        record.arg8 = 2;
        record.outline = nullptr;
        record.result = 0;
        CallEptzUpdate(record);
        return;
    }
    record.command = kEptzSet;
    record.arg8 = kind;
    // The limit only takes effect once the drag is longer than about five cell widths; the height
    // works the same way.
    record.position[0] = std::clamp(dx / 5, -8191, 8191);
    record.position[1] = std::clamp(dy / 5, -8191, 8191);
    CallEptzUpdate(record);
}

bool CFisheyeMode::HitEptzAt(float x, float y, const wpRect& rect, int index) {
    const double width = rect.right - rect.left;
    const double height = rect.bottom - rect.top;
    if (width == 0 || height == 0) {
        return false;
    }
    EptzRecord record = Zeroed();
    record.command = kEptzPointTest;
    record.window = index;
    // The point test has its own use of the fields: x goes in arg8, y in the first position value,
    // and the answer comes back in the second. Both are scaled to the rectangle, so the middle of
    // a 400 pixel width becomes 4095.
    record.arg8 = static_cast<int>((x - rect.left) * 8191.0 / width);
    record.position[0] = static_cast<int>((y - rect.top) * 8191.0 / height);
    CallEptzUpdate(record);
    return record.result != 0 && record.position[1] == 1;
}

void CFisheyeMode::DrawEptzOutline(HDC dc, int index, int reference, float width, bool relative,
                                   Panekit::IWindowRender* render, const wpRect& rect, Colour colour,
                                   EptzWindow& window) {
    EptzRecord record = Zeroed();
    record.command = kEptzGet;
    record.window = index;
    record.arg8 = reference;
    CallEptzUpdate(record);
    if (render == nullptr) {
        render = RenderObject(dc);
    }
    int nodeWidth = 0;
    int nodeHeight = 0;
    NodeSize(nodeWidth, nodeHeight);
    const wpRect node{0, 0, static_cast<float>(nodeWidth), static_cast<float>(nodeHeight)};
    const int areaWidth = static_cast<int>(rect.right - rect.left);
    const int areaHeight = static_cast<int>(rect.bottom - rect.top);
    const float left = relative ? 0.0f : rect.left;
    const float top = relative ? 0.0f : rect.top;
    // The lock is taken after the library call and covers both the update of the window's record
    // and the drawing from it.
    std::lock_guard<std::mutex> lock(outlineLock_);
    for (int i = 0; i < 4; ++i) {
        window.position[i] = record.result != 0 ? record.position[i] : 0;
    }
    // When the get brings no outline, the previous one stays and is scaled to the current
    // rectangle again, although a failed get zeroes the position.
    if (record.result != 0 && record.outline != nullptr) {
        std::copy(record.outline, record.outline + kOutlinePoints, window.outline.begin());
    }
    for (int i = 0; i < kOutlinePoints; ++i) {
        const OutlinePoint p = window.outline[i];
        // An outline point of (0, 0) or (-1, -1) counts as absent and becomes pixel (0, 0), the
        // mark that the drawing loop and PointInOutline both look for.
        const bool none = (p.x == 0 && p.y == 0) || (p.x == -1 && p.y == -1);
        window.pixels[i] = none ? Panekit::wpPoint{0, 0}
                                : Panekit::wpPoint{static_cast<float>(p.x * areaWidth / 8191.0 + left),
                                                   static_cast<float>(p.y * areaHeight / 8191.0 + top)};
    }
    // The pixels are already updated here, so PointInOutline can use them even when there is
    // nothing to draw with.
    if (render == nullptr) {
        return;
    }
    const float edgeLeft = left;
    // The exact comparison with these edges works because outline x 0 maps to the left edge itself
    // and 8191 to the left edge plus the whole width.
    const float edgeRight = left + static_cast<float>(areaWidth);
    for (int i = 0; i + 1 < kOutlinePoints; ++i) {
        const Panekit::wpPoint a = window.pixels[i];
        const Panekit::wpPoint b = window.pixels[i + 1];
        if ((a.x == 0 && a.y == 0) || (b.x == 0 && b.y == 0)) {
            continue;
        }
        // A segment from one side of the picture to the other is a panorama's seam.
        if ((a.x == edgeLeft && b.x == edgeRight) || (a.x == edgeRight && b.x == edgeLeft)) {
            continue;
        }
        DrawSegment(render, dc, node, a.x, a.y, b.x, b.y, width, colour);
    }
}

bool CFisheyeMode::PointInOutline(const EptzWindow& window, float px, float py) {
    int winding = 0;
    Panekit::wpPoint previous = window.pixels[0];
    // No edge is added from the last point back to the first, so the count relies on the outline
    // closing itself.
    for (int i = 0; i + 1 < kOutlinePoints; ++i) {
        const Panekit::wpPoint start = previous;
        Panekit::wpPoint end = window.pixels[i + 1];
        // An absent point repeats the one before it, giving an edge without length that adds
        // nothing to the count.
        if (i > 0 && end.x == 0 && end.y == 0) {
            end = start;
        }
        previous = end;
        const int c = static_cast<int>((end.x - start.x) * (py - start.y) - (px - start.x) * (end.y - start.y));
        // Including one end of the edge and excluding the other counts a shared corner once. Only
        // edges to the right of the point count: for a clockwise square from 10 to 20 and the
        // point (15, 15), the right edge adds 1 and the left edge nothing, so the point is inside.
        if (start.y <= py && py < end.y) {
            if (c > 0) {
                ++winding;
            }
        } else if (end.y <= py && py < start.y) {
            if (c < 0) {
                --winding;
            }
        }
    }
    return winding != 0;
}

int CFisheyeMode::PickNearest(const std::vector<std::pair<int, int>>& candidates) {
    // -1 means nothing chosen yet and is also the answer for an empty list, so candidate indices
    // must not be negative. For (3, 40), (1, 25), (5, 25) the choice goes from 3 to 1 and ends at
    // 5.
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
