/*
 * Keeps a list of typed calibration points lined up with the enlarged part of a window, and draws
 * them there. Changes to the list end in PublishPoints, which copies the points into a snapshot
 * ring and then asks for a redraw; DrawPoints takes the copy on the drawing thread, so it never
 * reads the live list. Mouse handlers pass events to the base editor, except when the selected
 * point is fixed, and filter what the base editor reports before the owner hears it. AttachEditor
 * must come first, since the window rectangle and the renderer come from the display set it
 * fetches.
 */
#include "media/calibration/CGPSvCameraCalibrationData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/ComponentHelpers.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

namespace {

// Written over whatever the base editor bid, whether or not it accepted the event.
constexpr int kPrimaryBid = 5;
// Half the length of a cross stroke, so fixed marks are 18 across and movable ones 28.
constexpr float kFixedArm = 9.0f;
constexpr float kMovableArm = 14.0f;
constexpr float kLineWidth = 1.0f;
const Panekit::wpColor kFixedColour{0.0f, 255.0f, 0.0f, 1.0f};
const Panekit::wpColor kMovableColour{255.0f, 255.0f, 0.0f, 1.0f};

bool HasArea(const wpRect& r) { return RectWidth(r) != 0 && RectHeight(r) != 0; }

void Bid(int* primary) {
    if (primary != nullptr) {
        *primary = kPrimaryBid;
    }
}

}  // namespace

// Equal width with unequal height is not comparable. ConvertRegionPoint uses the answer to choose
// its order of steps, and ToRegion to decide whether to convert at all.
bool RegionsComparable(const wpRect& a, const wpRect& b) {
    return (RectWidth(a) == RectWidth(b) && RectHeight(a) == RectHeight(b)) || RectWidth(a) > RectWidth(b);
}

// Zooming in shifts the point first and scales it afterwards. With a 400x300 window, A the whole
// window and B (100,75)-(300,225), the point (100,75) shifts to (0,0) and stays there, while the
// centre (200,150) shifts to (100,75) and doubles back to (200,150).
wpPoint ConvertRegionPoint(const wpPoint& point, const wpRect& a, const wpRect& b, const wpRect& window) {
    // Widths and heights of both regions are divisors below, so a region without area leaves the
    // point as it is. This is also the case before the first region change.
    if (!HasArea(a) || !HasArea(b)) {
        return point;
    }
    const float ww = RectWidth(window);
    const float hw = RectHeight(window);
    const float wa = RectWidth(a);
    const float ha = RectHeight(a);
    const float wb = RectWidth(b);
    const float hb = RectHeight(b);
    float sx = 1;
    float sy = 1;
    // Regions of equal size mean a pan, whose offset must grow from region units to window units.
    // In a window 400 wide, moving a 200-wide region right by 50 moves a point at x 300 to 200.
    if (wa == wb && ha == hb) {
        sx = ww / wa;
        sy = hw / ha;
    }
    float g = 1;
    float h = 1;
    // Neither region fills the window's width, so region offsets need scaling to window units: by
    // A's scale in the shift-first branch, by B's in the other.
    if (ww != wb && ww != wa) {
        g = ww / wb;
        h = hw / hb;
        sx = ww / wa;
        sy = hw / ha;
    }
    if (RegionsComparable(a, b)) {
        const float x1 = (a.left - b.left) * sx + point.x;
        const float y1 = (a.top - b.top) * sy + point.y;
        return wpPoint{x1 * wa / wb, y1 * ha / hb};
    }
    // Zooming out is the reverse: scale first, then shift. With the regions of the example above
    // swapped, the centre (200,150) shrinks to (100,75) and the offset (100,75) brings it back to
    // (200,150).
    const float x1 = point.x * wa / wb;
    const float y1 = point.y * ha / hb;
    return wpPoint{(a.left - b.left) * g + x1, (a.top - b.top) * h + y1};
}

CGPSvCameraCalibrationData::CGPSvCameraCalibrationData(const ComponentContext* context)
    : CManualCalibrationData(context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    labelPen_.width = 5.0f;
    std::snprintf(labelPen_.fontName, sizeof(labelPen_.fontName), "%s", "MS Sans Serif");
}

// The owner's callback is kept here and the base editor gets OnEditorPoint instead, so that drag
// steps can be held back before they reach the owner.
bool CGPSvCameraCalibrationData::AttachEditor(int window, const PointCallback& callback) {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    ownerCallback_ = callback;
    dragging_ = false;
    return Attach(window, PointCallback(this, &CGPSvCameraCalibrationData::OnEditorPoint));
}

wpRect CGPSvCameraCalibrationData::WindowRect() const {
    return display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(Window())
                                                                : wpRect{0, 0, 0, 0};
}

// Before any region change both regions are empty. They then count as equal in size, and
// ConvertRegionPoint hands the point back unchanged.
wpPoint CGPSvCameraCalibrationData::ToRegion(const wpPoint& point) const {
    return RegionsComparable(baseRegion_, currentRegion_)
               ? ConvertRegionPoint(point, baseRegion_, currentRegion_, WindowRect())
               : point;
}

bool CGPSvCameraCalibrationData::AddTypedPoint(int id, int type, const wpPoint& position) {
    // The caller's position (0, 0) stands for a point not placed yet. It is tested before the
    // conversion, which could move it away from zero.
    const bool pending = position.x == 0 && position.y == 0;
    // The stored position follows the enlarge region; the box stays where the caller put it.
    if (!AddPoint(id, ToRegion(position), nullptr, true, pending ? kPointPending : kPointPlaced, "")) {
        return false;
    }
    // AddPoint takes no type, so the type and box are filled in afterwards, and the publish below
    // puts them into the drawing snapshot.
    for (CalibrationPoint& point : points_) {
        if (point.id == id) {
            point.type = type;
            point.box = pending ? wpRect{0, 0, 0, 0} : HitBox(position.x, position.y);
            break;
        }
    }
    return PublishPoints();
}

// An unknown id changes no point, but the list is still published and the result is true.
bool CGPSvCameraCalibrationData::UndeterminePoint(int id) {
    for (CalibrationPoint& point : points_) {
        if (point.id == id) {
            point.state = kPointPlaced;
            break;
        }
    }
    return PublishPoints();
}

void CGPSvCameraCalibrationData::OnRegionChanged(const wpRect& oldRegion, const wpRect& newRegion) {
    const wpRect window = WindowRect();
    // The base is replaced only when the new region spans the window's width or the old one its
    // height. In a 400x300 window, zooming from the whole window to 200x150 makes the whole window
    // the base; a pan between two 200x150 regions then keeps it.
    if (RectWidth(newRegion) == RectWidth(window) || RectHeight(oldRegion) == RectHeight(window)) {
        baseRegion_ = oldRegion;
    }
    currentRegion_ = newRegion;
    for (CalibrationPoint& point : points_) {
        // Points go from the previous region to the new one, not from the base, because their
        // stored positions already follow the previous region.
        const wpPoint moved = ConvertRegionPoint(wpPoint{point.x, point.y}, oldRegion, newRegion, window);
        point.x = moved.x;
        point.y = moved.y;
        point.box = HitBox(point.x, point.y);
    }
    PublishPoints();
}

bool CGPSvCameraCalibrationData::PublishPoints() {
    PointSnapshot snapshot{};
    // The snapshot has a fixed size, so points beyond kMaxPoints are left out of the drawing
    // though they stay in the list.
    const size_t count = std::min(points_.size(), static_cast<size_t>(kMaxPoints));
    for (size_t i = 0; i < count; ++i) {
        const CalibrationPoint& p = points_[i];
        snapshot.points[i] = PointSnapshot::Entry{p.x, p.y, p.box, p.state, p.id, p.type};
    }
    snapshot.count = static_cast<int32_t>(count);
    toDraw_.Put(snapshot);
    CManualCalibrationData::PublishPoints();
    // Comes after the snapshot is stored, so a redraw started by the callback finds the new
    // points.
    if (!redrawCallback_.empty()) {
        redrawCallback_();
    }
    return true;
}

// Mouse gestures: the editor's own, at a higher bid, and none on fixed points.

bool CGPSvCameraCalibrationData::SelectedIsFixed() const {
    // The selection can be negative or past the end of the list; either counts as not fixed.
    const int selected = Selected();
    return selected >= 0 && selected < static_cast<int>(points_.size()) &&
           points_[static_cast<size_t>(selected)].type == kFixedType;
}

bool CGPSvCameraCalibrationData::AcceptLButtonDown(int flags, WinEventArgs* event, int* primary, int* secondary) {
    const bool taken = CManualCalibrationData::AcceptLButtonDown(flags, event, primary, secondary);
    Bid(primary);
    return taken;
}

bool CGPSvCameraCalibrationData::AcceptLButtonUp(int flags, WinEventArgs* event, int* primary, int* secondary) {
    const bool taken = CManualCalibrationData::AcceptLButtonUp(flags, event, primary, secondary);
    Bid(primary);
    return taken;
}

bool CGPSvCameraCalibrationData::AcceptMouseMove(int flags, WinEventArgs* event, int* primary, int* secondary) {
    const bool taken = CManualCalibrationData::AcceptMouseMove(flags, event, primary, secondary);
    Bid(primary);
    return taken;
}

int CGPSvCameraCalibrationData::OnLButtonDown(WinEventArgs* event, int priority) {
    // Returning before the base handler keeps a press from starting a drag on a fixed mark.
    if (SelectedIsFixed()) {
        return 1;
    }
    return CManualCalibrationData::OnLButtonDown(event, priority);
}

int CGPSvCameraCalibrationData::OnMouseMove(WinEventArgs* event, int priority) {
    if (SelectedIsFixed()) {
        return 1;
    }
    // Steps of a drag are not reported; only its end is.
    dragging_ = true;
    // The flag is up only during this call, so OnEditorPoint drops reports made from inside it and
    // still passes on those from a click.
    const int result = CManualCalibrationData::OnMouseMove(event, priority);
    dragging_ = false;
    return result;
}

int CGPSvCameraCalibrationData::OnLButtonUp(WinEventArgs* event, int priority) {
    if (SelectedIsFixed()) {
        return 1;
    }
    const int selected = Selected();
    const bool endsDrag = selected >= 0 && selected < static_cast<int>(points_.size()) &&
                          points_[static_cast<size_t>(selected)].state == kPointDragging;
    // Copied before the base handler runs, so the report does not depend on what that handler does
    // to the state, the list or the selection.
    const CalibrationPoint point = endsDrag ? points_[static_cast<size_t>(selected)] : CalibrationPoint{};
    const int result = CManualCalibrationData::OnLButtonUp(event, priority);
    // Without an event there is no window rectangle to report, so the owner is not called.
    if (endsDrag && !ownerCallback_.empty() && event != nullptr) {
        const wpPoint reported = ToRegion(wpPoint{point.x, point.y});
        // A local array: the owner has to read or copy it during the callback.
        const float position[2] = {reported.x, reported.y};
        ownerCallback_(Window(), point.id, position, &event->windowRect);
    }
    return result;
}

void CGPSvCameraCalibrationData::OnEditorPoint(int window, int id, const float* position, const wpRect* eventRect) {
    // The editor reports a click that placed a pending point, and every drag step (held back).
    if (!dragging_ && !ownerCallback_.empty()) {
        ownerCallback_(window, id, position, eventRect);
    }
}

// Drawing, on the play library's thread: every point, pending ones at their (0, 0) too.

bool CGPSvCameraCalibrationData::DrawPoints(int key, long, HDC dc) {
    const wpRect area = WindowRect();
    const wpRect bounds{0, 0, RectWidth(area), RectHeight(area)};
    // drawn_ is used only in this method, so it needs no lock; the ring is the sole hand-over
    // between the threads.
    if (!toDraw_.Take(drawn_)) {
        return false;
    }
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(key, dc) : nullptr;
    if (render == nullptr) {
        return false;
    }
    const int count = std::min<int>(drawn_.count, kMaxPoints);
    for (int i = 0; i < count; ++i) {
        const PointSnapshot::Entry& point = drawn_.points[i];
        const bool fixed = point.type == kFixedType;
        const Panekit::wpColor colour = fixed ? kFixedColour : kMovableColour;
        const float arm = fixed ? kFixedArm : kMovableArm;
        render->DrawLine(dc, &bounds, Panekit::wpPoint{point.x - arm, point.y}, Panekit::wpPoint{point.x + arm, point.y},
                         0, kLineWidth, colour);
        render->DrawLine(dc, &bounds, Panekit::wpPoint{point.x, point.y - arm}, Panekit::wpPoint{point.x, point.y + arm},
                         0, kLineWidth, colour);
        Panekit::wpPen pen{};
        pen.red = colour.red;
        pen.green = colour.green;
        pen.blue = colour.blue;
        pen.alpha = colour.alpha;
        pen.size = labelPen_.width;
        std::snprintf(pen.font, sizeof(pen.font), "%s", labelPen_.fontName);
        char text[16];
        // Sixteen characters hold any 32-bit id: the longest, -2147483648, takes 11 and the
        // terminator.
        std::snprintf(text, sizeof(text), "%d", point.id);
        render->DrawTextAt(dc, Panekit::wpPoint{point.x + 2, point.y + 3}, &pen, text, 0, 1);
    }
    return true;
}

}  // namespace Avcore
