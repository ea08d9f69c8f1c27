/*
 * Turns mouse gestures over a camera-composed layout into page events and draws the marker labels.
 * The constructor fills the base's hooks_ with this class's hit tests and gesture handlers; a hit
 * test sets the selected index, and the drag, wheel and release handlers use it. Derived classes
 * supply the rectangles through OriginalRect and Cells. DrawLabels stores the box of each label it
 * can measure, which HitMarker and DragMarker read, so a marker can be grabbed by its label once
 * that has been drawn.
 */
#include "fisheye/CFtLayout.h"

#include <json/json.h>

#include <cstdio>

#include "framework/ComponentHelpers.h"
#include "platform/Clocks.h"

namespace Fisheye {

namespace {
// Edges count as inside, so neighbouring cells share their border; the search loops below give
// such a point to the lower index.
bool Holds(const wpRect& r, float x, float y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}
}  // namespace

CFtLayout::CFtLayout(CFisheye* owner, const int* nodeIndex, int markers, int firstPageIndex, int markerOffset)
    : CFisheyeMode(owner, nodeIndex),
      markers_(static_cast<size_t>(markers)),
      firstPageIndex_(firstPageIndex),
      markerOffset_(markerOffset) {
    // The arguments tie three numberings together. With 3 markers, first page index 2 and offset
    // 1, page indices 2 to 4 are markers 0 to 2 and selected indices 1 to 3.
    hooks_.inOriginal = [this](int x, int y) { return InOriginal(x, y); };
    hooks_.hitMarker = [this](int x, int y) { return HitMarker(x, y); };
    hooks_.hitCell = [this](int x, int y) { return HitCell(x, y); };
    hooks_.dragMarker = [this](int x, int y) { DragMarker(x, y); };
    hooks_.dragCell = [this](int x, int y) { DragCell(x, y); };
    hooks_.wheel = [this](int x, int y, int index, int delta) { Wheel(x, y, index, delta); };
    hooks_.release = [this](int, int) { Release(); };
}

CFtLayout::Marker CFtLayout::MarkerAt(int i) const {
    std::lock_guard<std::mutex> lock(markersLock_);
    // Returns a copy, so the caller reads it without the lock; an index out of range gives a
    // marker of zeros.
    return i >= 0 && i < static_cast<int>(markers_.size()) ? markers_[static_cast<size_t>(i)] : Marker{};
}

void CFtLayout::SetEptzTable(const std::map<int, std::array<int, 4>>& table) {
    std::lock_guard<std::mutex> lock(markersLock_);
    for (const auto& [index, values] : table) {
        const int i = index - firstPageIndex_;
        // Page indices that have no marker in this layout are passed over. The box belongs to
        // DrawLabels and is left alone here.
        if (i < 0 || i >= static_cast<int>(markers_.size())) {
            continue;
        }
        Marker& marker = markers_[static_cast<size_t>(i)];
        marker.nX = values[0];
        marker.nY = values[1];
        marker.hAngle = values[2];
        marker.vAngle = values[3];
    }
}

bool CFtLayout::InOriginal(int x, int y) {
    wpRect original{};
    if (!OriginalRect(original) || !Holds(original, static_cast<float>(x), static_cast<float>(y))) {
        return false;
    }
    // Where the original is a cell of the grid (its markers start at index 1) it is selected too.
    if (markerOffset_ == 1) {
        SetSelectedIndex(0);
    }
    return true;
}

int CFtLayout::HitMarker(int x, int y) {
    int found = -1;
    {
        // The lock ends with this block, before SetSelectedIndex is called.
        std::lock_guard<std::mutex> lock(markersLock_);
        for (size_t i = 0; i < markers_.size(); ++i) {
            if (Holds(markers_[i].box, static_cast<float>(x), static_cast<float>(y))) {
                found = static_cast<int>(i) + markerOffset_;
                break;
            }
        }
    }
    if (found >= 0) {
        SetSelectedIndex(found);
    }
    return found;
}

int CFtLayout::HitCell(int x, int y) {
    std::array<wpRect, 4> cells{};
    const int count = Cells(cells);
    for (int n = 0; n < count; ++n) {
        if (Holds(cells[static_cast<size_t>(n)], static_cast<float>(x), static_cast<float>(y))) {
            SetSelectedIndex(n);
            // With offset 1, cell 0 is the original picture: it becomes selected, but the caller
            // gets -1 as for a miss.
            return markerOffset_ == 1 && n == 0 ? -1 : n;
        }
    }
    return -1;
}

void CFtLayout::DragMarker(int x, int y) {
    wpRect o{};
    const int i = SelectedIndex() - markerOffset_;
    if (!OriginalRect(o) || i < 0 || i >= static_cast<int>(markers_.size())) {
        return;
    }
    const double width = o.right - o.left;
    const double height = o.bottom - o.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(markersLock_);
    Marker& marker = markers_[static_cast<size_t>(i)];
    const double halfW = (marker.box.right - marker.box.left) / 2.0;
    const double halfH = (marker.box.bottom - marker.box.top) / 2.0;
    // The label stays inside the picture and its point inside the lens circle.
    if (!(x - halfW > o.left && x + halfW < o.right && y - halfH > o.top && y + halfH < o.bottom)) {
        return;
    }
    const double dx = x - (o.left + o.right) / 2.0;
    const double dy = y - (o.top + o.bottom) / 2.0;
    const double distance = dx * dx + dy * dy;
    // Both comparisons together use the shorter side: in a 960 by 540 original the point must lie
    // less than 270 pixels from the centre. Otherwise the marker keeps its last position.
    if (!(distance < width * width / 4 && distance < height * height / 4)) {
        return;
    }
    // The position is scaled to 0 to 8191 across the original: 480 pixels into a width of 960
    // gives 4095. The page hears of it in Release, and the box follows at the next DrawLabels.
    marker.nX = static_cast<int>((x - o.left) * 8191 / width);
    marker.nY = static_cast<int>((y - o.top) * 8191 / height);
}

void CFtLayout::DragCell(int x, int y) {
    std::array<wpRect, 4> cells{};
    const int count = Cells(cells);
    const int selected = SelectedIndex();
    if (selected < 0 || selected >= count) {
        return;
    }
    const wpRect& cell = cells[static_cast<size_t>(selected)];
    const double width = cell.right - cell.left;
    const double height = cell.bottom - cell.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    auto scaled = [](float v, float origin, double size) {
        return static_cast<int>(v - origin) * 8191.0 / size;
    };
    // left and top are the press point, right and bottom the present one, so a drag to the left
    // gives a right smaller than left. 100 pixels into a 960 wide cell become about 853.2, or 853
    // when DoublesInDrag is false.
    const double values[4] = {scaled(pressX_, cell.left, width), scaled(pressY_, cell.top, height),
                              scaled(static_cast<float>(x), cell.left, width),
                              scaled(static_cast<float>(y), cell.top, height)};
    const char* names[4] = {"left", "top", "right", "bottom"};
    Json::Value params;
    params["type"] = "DragEptz";
    params["nIndex"] = selected + 1;
    for (int k = 0; k < 4; ++k) {
        params[names[k]] = DoublesInDrag() ? Json::Value(values[k]) : Json::Value(static_cast<int>(values[k]));
    }
    Send(params);
}

void CFtLayout::Wheel(int x, int y, int index, int delta) {
    std::array<wpRect, 4> cells{};
    const int count = Cells(cells);
    if (index < 0 || index >= count) {
        return;
    }
    Json::Value params;
    params["type"] = "MouseZoom";
    params["nIndex"] = SelectedIndex() + 1;
    params["lWheelDelta"] = delta;
    params["lTime"] = platform::Clocks::millisecondTimer();
    ZoomPoint(x, y, index, cells[static_cast<size_t>(index)], params);
    Send(params);
}

void CFtLayout::Release() {
    Json::Value params;
    // State 2 is a marker drag, which has sent nothing while it moved, so its final record goes
    // out now. States 1 and 3 send a stop without coordinates.
    if (DragState() == 2) {
        const Marker marker = MarkerAt(SelectedIndex() - markerOffset_);
        params["type"] = "DragGraph";
        params["nIndex"] = SelectedIndex() + 1;
        params["nX"] = marker.nX;
        params["nY"] = marker.nY;
        params["hAngle"] = marker.hAngle;
        params["vAngle"] = marker.vAngle;
    } else if (DragState() == 1 || DragState() == 3) {
        params["type"] = "DragEptz";
        params["nIndex"] = SelectedIndex() + 1;
        params["stop"] = true;
    } else {
        return;
    }
    Send(params);
}

void CFtLayout::Send(const Json::Value& params) const {
    // Page event "FisheyeParams" {type, nIndex}: a gesture in a camera-side layout: "DragEptz" (nX, nY, or stop), "DragGraph" (nX, nY, hAngle, vAngle), a wheel zoom (lWheelDelta, lTime).
    Foundation::FirePageEvent(&context_, "FisheyeParams", params);
}

void CFtLayout::DrawLabels(Panekit::IWindowRender* render, HDC dc, const wpRect& node,
                           const std::vector<Panekit::wpPoint>& centres) {
    for (size_t i = 0; i < centres.size() && i < markers_.size(); ++i) {
        char text[12];
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(i) + 1);
        // Colours repeat when there are more labels than entries.
        const Colour c = kColours[i % kColours.size()];
        Panekit::wpPen pen{c.r, c.g, c.b, c.a, 32.0f, "Tahoma"};
        float width = 0;
        float height = 0;
        const Panekit::wpPoint p = centres[i];
        wpRect box{p.x, p.y, p.x, p.y};
        // If measuring fails, the text is drawn in an empty box at the point and the stored box
        // stays as it was. The lock covers just the store, not the drawing calls.
        if (render->MeasureText(dc, &node, &pen, text, &width, &height)) {
            box = wpRect{p.x - width / 2, p.y - height / 2, p.x + width / 2, p.y + height / 2};
            std::lock_guard<std::mutex> lock(markersLock_);
            markers_[i].box = box;
        }
        render->DrawTextInBox(dc, &node, Panekit::wpPoint{box.left, box.top}, Panekit::wpPoint{box.right, box.bottom},
                              &pen, text, 1, 0, 0);
    }
}

}  // namespace Fisheye
