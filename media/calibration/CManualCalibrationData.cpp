/*
 * Holds the calibration points of one video window, lets the mouse place and drag them, and draws
 * them over the video. A press first picks a point into selected_ in the Accept step, and the On
 * handlers then act on that index until the button is released. Changes to the list or the
 * location mark go through PublishPoints, which hands a copy to published_; DrawPoints takes that
 * copy on the drawing thread, so points_ and selected_ stay with the calling thread. Attach has to
 * come before Activate and OpenChannel, because it fetches the interfaces and sets the window that
 * both rely on.
 */
#include "media/calibration/CManualCalibrationData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/ComponentHelpers.h"
#include "media/core/WinEventKey.h"
#include "media/overlays/RepaintOverlay.h"

namespace Avcore {

namespace {

constexpr int kPrimaryBid = 3;
constexpr float kCrossArm = 14.0f;
constexpr float kCrossWidth = 2.0f;
constexpr float kMarkerInner = 5.0f;
constexpr float kMarkerOuter = 15.0f;
constexpr float kMarkerArm = 5.0f;
// Equal to kMarkerInner, so the filled square of a mark at exactly 5 starts at pixel 0.
constexpr float kMarkerMinimum = 5.0f;
const Panekit::wpColor kMarkerColour{0.0f, 255.0f, 0.0f, 1.0f};

wpPoint PointerOf(const WinEventArgs& event) {
    return wpPoint{static_cast<float>(event.x), static_cast<float>(event.y)};
}

bool BoxContains(const wpRect& box, const wpPoint& p) {
    return box.left <= p.x && p.x <= box.right && box.top <= p.y && p.y <= box.bottom;
}

// Touching edges count as inside. An all-zero box therefore also lies inside a rectangle that
// starts at 0,0.
bool BoxInside(const wpRect& box, const wpRect& rect) {
    return box.left >= rect.left && box.left <= rect.right && box.right >= rect.left && box.right <= rect.right &&
           box.top >= rect.top && box.top <= rect.bottom && box.bottom >= rect.top && box.bottom <= rect.bottom;
}

// The bid is written even when the Accept method goes on to refuse the event; a null pointer is
// skipped.
void SetBid(int* primary) {
    if (primary != nullptr) {
        *primary = kPrimaryBid;
    }
}

}  // namespace

CManualCalibrationData::CManualCalibrationData(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    labelPen_.width = 5.0f;
    std::snprintf(labelPen_.fontName, sizeof(labelPen_.fontName), "%s", "MS Sans Serif");
    // Bound once here, so that ConnectDraw and DisconnectDraw are given the same delegate.
    drawDelegate_.bind(this, &CManualCalibrationData::DrawPoints);
}

CManualCalibrationData::~CManualCalibrationData() {
    // Owners deactivate first; an editor going away while still joined leaves its window and its
    // player, and publishes nothing more.
    if (active_ && display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), window_), this);
    }
    active_ = false;
    DisconnectDraw();
}

// The square is kBoxSize wide and is moved right or down where it would start below 0, so near
// those edges the point is not at its centre: a point at 0,0 gets a box from 0,0 to
// kBoxSize,kBoxSize. The right and bottom sides are not limited here; callers test them.
wpRect CManualCalibrationData::HitBox(float x, float y) {
    const float half = kBoxSize / 2;
    const float left = std::max(0.0f, std::trunc(x - half));
    const float top = std::max(0.0f, std::trunc(y - half));
    return wpRect{left, top, left + kBoxSize, top + kBoxSize};
}

// Only stores the target: Activate joins the window's mouse events and OpenChannel joins a player.
// Points already held are kept, but a running gesture is dropped.
bool CManualCalibrationData::Attach(int window, const PointCallback& callback) {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    window_ = window;
    pointCallback_ = callback;
    selected_ = -1;
    return true;
}

// The active_ test keeps the handler from being registered twice. The editor counts as active even
// when there is no display to register with.
bool CManualCalibrationData::Activate() {
    if (active_) {
        return true;
    }
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), window_), this);
    }
    active_ = true;
    return true;
}

// A player_ of 0 means that no player is joined, so a repeated call does nothing. The id is
// cleared even when the player interface is missing.
void CManualCalibrationData::DisconnectDraw() {
    if (player_ > 0 && players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(player_, drawDelegate_);
    }
    if (player_ > 0) {
        player_ = 0;
    }
}

bool CManualCalibrationData::Deactivate() {
    if (active_ && display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), window_), this);
    }
    active_ = false;
    // Drawing ends too, also for a channel opened while the editor was not active; only then is the
    // drawing thread's copy free to clear.
    DisconnectDraw();
    drawCopy_ = PointSnapshot{};
    // Also resets the location mark and publishes the empty state, so a later activation needs
    // SetLocationPoint again before a mark is drawn.
    ClearAll();
    return true;
}

// The delegate is on one player at a time, so the old one is left before the new one is joined.
// Asking for the current player again changes nothing; after Deactivate the id is 0, so the same
// player is joined anew.
bool CManualCalibrationData::OpenChannel(int playerId) {
    if (playerId == player_) {
        return true;
    }
    DisconnectDraw();
    player_ = playerId;
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerId, drawDelegate_, nullptr);
    }
    return true;
}

// Takes pixels of the window, not grid units. A point with either coordinate below 5 is kept but
// not drawn, which is how ClearAll hides the mark with 0,0.
void CManualCalibrationData::SetLocationPoint(const wpPoint& point) {
    location_ = point;
    PublishPoints();
}

void CManualCalibrationData::ShowLocation(bool show) {
    // The drawing thread reads this flag directly, not from the snapshot, hence the store and
    // load.
    showLocation_.store(show);
    PublishPoints();
}

bool CManualCalibrationData::ClearAll() {
    location_ = wpPoint{0, 0};
    return DeleteAllPoints();
}

// Gives an index into points_, or -1. The index holds only until the list is next sorted, erased
// from or replaced.
int CManualCalibrationData::FindPoint(int id) const {
    for (size_t i = 0; i < points_.size(); ++i) {
        if (points_[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CManualCalibrationData::AddPoint(int id, const wpPoint& position, const float colour[4], bool useGivenState,
                                      int givenState, const char* label) {
    // Tested before the id is looked up, so a full list also refuses to replace a point it already
    // holds.
    if (points_.size() >= static_cast<size_t>(kMaxPoints)) {
        return false;
    }
    counter_.Increment();
    counter_.Increment();
    CalibrationPoint point;
    // Position 0,0 stands for "not placed yet": unless the caller gives a state, such a point is
    // pending and waits for a click to position it.
    const bool unplaced = position.x == 0 && position.y == 0;
    point.state = useGivenState ? givenState : (unplaced ? kPointPending : kPointPlaced);
    point.x = position.x;
    point.y = position.y;
    // A pending point gets an empty box, so a click finds it through the search for pending points
    // in AcceptLButtonDown and not by its position.
    point.box = point.state == kPointPending ? wpRect{0, 0, 0, 0} : HitBox(position.x, position.y);
    point.id = id;
    point.seq = counter_;
    if (colour != nullptr) {
        std::copy(colour, colour + 4, point.colour);
    }
    std::snprintf(point.label, sizeof(point.label), "%s", label == nullptr ? "" : label);
    const int existing = FindPoint(id);
    if (existing >= 0) {
        // Only the type survives a replacement. State, position, colour and label come from this
        // call, so a determined point added again without a given state can be dragged once more.
        point.type = points_[static_cast<size_t>(existing)].type;
        points_[static_cast<size_t>(existing)] = point;
    } else {
        points_.push_back(point);
    }
    // The pointer's gesture keeps acting on the point it picked, wherever the sort moves it.
    const int selectedId = selected_ >= 0 && selected_ < static_cast<int>(points_.size())
                               ? points_[static_cast<size_t>(selected_)].id
                               : -1;
    std::stable_sort(points_.begin(), points_.end(), [](const CalibrationPoint& a, const CalibrationPoint& b) {
        return a.seq.Greater(b.seq);
    });
    // For example, with ids 2 and 1 in the list and id 2 selected at index 0, adding id 3 sorts it
    // to the front and selected_ becomes 1.
    if (selected_ >= 0) {
        selected_ = selectedId >= 0 ? FindPoint(selectedId) : -1;
    }
    return PublishPoints();
}

bool CManualCalibrationData::DeterminePoint(int id) {
    const int index = FindPoint(id);
    if (index >= 0) {
        // From now on AcceptLButtonDown will not select the point, and drawing uses the determined
        // colour.
        points_[static_cast<size_t>(index)].state = kPointDetermined;
    }
    return PublishPoints();
}

bool CManualCalibrationData::UndeterminePoint(int) {
    return true;
}

bool CManualCalibrationData::DeletePoint(int id) {
    const int index = FindPoint(id);
    if (index >= 0) {
        points_.erase(points_.begin() + index);
        // Erasing shifts the later points down by one. With index 2 selected, deleting index 0
        // makes it 1; deleting the selected point itself ends the gesture.
        if (selected_ == index) {
            selected_ = -1;
        } else if (selected_ > index) {
            --selected_;
        }
    }
    PublishPoints();
    return true;
}

bool CManualCalibrationData::DeleteAllPoints() {
    points_.clear();
    selected_ = -1;
    PublishPoints();
    return true;
}

// Keeps the first kMaxPoints entries and drops the rest. Boxes, states and order are taken as
// given; the order lasts until the next AddPoint sorts by seq.
void CManualCalibrationData::ReplacePoints(const std::vector<CalibrationPoint>& points) {
    points_.assign(points.begin(),
                   points.begin() + static_cast<long>(std::min(points.size(), static_cast<size_t>(kMaxPoints))));
    selected_ = -1;
    PublishPoints();
}

bool CManualCalibrationData::OnVideoRectChanged(const wpRect& oldRect, const wpRect& newRect) {
    const float oldWidth = RectWidth(oldRect);
    const float oldHeight = RectHeight(oldRect);
    const float newWidth = RectWidth(newRect);
    const float newHeight = RectHeight(newRect);
    // A zero side in either rectangle leaves the positions alone: an old zero would divide by
    // zero, and a new zero would collapse all points to 0 with no way to scale them back.
    const bool scale = oldWidth != 0 && oldHeight != 0 && newWidth != 0 && newHeight != 0 &&
                       (oldWidth != newWidth || oldHeight != newHeight);
    const float sx = scale ? newWidth / oldWidth : 1.0f;
    const float sy = scale ? newHeight / oldHeight : 1.0f;
    // Going from 400x300 to 800x600 moves a point at 100,75 to 200,150. The box is rebuilt rather
    // than scaled, so the area to grab stays kBoxSize wide at any video size.
    for (CalibrationPoint& point : points_) {
        point.x *= sx;
        point.y *= sy;
        point.box = HitBox(point.x, point.y);
    }
    location_ = wpPoint{location_.x * sx, location_.y * sy};
    return PublishPoints();
}

bool CManualCalibrationData::PublishPoints() {
    PointSnapshot snapshot{};
    const size_t count = std::min(points_.size(), static_cast<size_t>(kMaxPoints));
    for (size_t i = 0; i < count; ++i) {
        const CalibrationPoint& point = points_[i];
        snapshot.points[i] = PointSnapshot::Entry{point.x, point.y, point.box, point.state, point.id, point.type};
    }
    snapshot.count = static_cast<int32_t>(count);
    snapshot.locationX = location_.x;
    snapshot.locationY = location_.y;
    published_.Put(snapshot);
    // Comes after Put, so that the repaint it asks for can already find the new snapshot.
    RepaintOverlay(display_.get(), window_);
    if (!publishedCallback_.empty()) {
        publishedCallback_();
    }
    return true;
}

// Mouse gestures.

bool CManualCalibrationData::AcceptLButtonDown(int, WinEventArgs* event, int* primary, int*) {
    SetBid(primary);
    selected_ = -1;
    if (event == nullptr) {
        return false;
    }
    const wpPoint p = PointerOf(*event);
    // The first box in list order that holds the pointer decides, even if its point is determined:
    // the search stops there and does not go on to a point underneath.
    for (size_t i = 0; i < points_.size(); ++i) {
        if (BoxContains(points_[i].box, p)) {
            if (points_[i].state != kPointDetermined) {
                selected_ = static_cast<int>(i);
            }
            break;
        }
    }
    // Without a movable point under the pointer, the press goes to the first pending point, which
    // OnLButtonDown then places there.
    if (selected_ < 0) {
        for (size_t i = 0; i < points_.size(); ++i) {
            if (points_[i].state == kPointPending) {
                selected_ = static_cast<int>(i);
                break;
            }
        }
    }
    return selected_ >= 0 && active_;
}

bool CManualCalibrationData::AcceptLButtonUp(int, WinEventArgs*, int* primary, int*) {
    SetBid(primary);
    // The range is tested again because points may have been removed since the press.
    return selected_ >= 0 && selected_ < static_cast<int>(points_.size());
}

bool CManualCalibrationData::AcceptMouseMove(int, WinEventArgs*, int* primary, int*) {
    SetBid(primary);
    return selected_ >= 0 && selected_ < static_cast<int>(points_.size());
}

// The position is in pixels and comes with the rectangle it refers to, so the receiver can convert
// it to the grid. Both pointers are good only during the call.
void CManualCalibrationData::ReportPoint(const CalibrationPoint& point, const wpRect& eventRect) {
    if (!pointCallback_.empty()) {
        const float position[2] = {point.x, point.y};
        pointCallback_(window_, point.id, position, &eventRect);
    }
}

int CManualCalibrationData::OnLButtonDown(WinEventArgs* event, int) {
    if (event == nullptr || selected_ < 0 || selected_ >= static_cast<int>(points_.size())) {
        return 1;
    }
    CalibrationPoint& point = points_[static_cast<size_t>(selected_)];
    const wpPoint p = PointerOf(*event);
    if (point.state == kPointPending) {
        const wpRect box = HitBox(p.x, p.y);
        // A box that does not fit leaves the point pending, so the user can click again.
        if (!BoxInside(box, event->secondRect)) {
            return 1;
        }
        point.x = p.x;
        point.y = p.y;
        point.box = box;
        point.state = kPointPressed;
        lastPointer_ = p;
        ReportPoint(point, event->windowRect);
        PublishPoints();
    } else if (point.state == kPointPlaced) {
        // Nothing has moved yet, so nothing is reported or published; lastPointer_ is the base for
        // the first drag step.
        point.state = kPointPressed;
        lastPointer_ = p;
    }
    return 1;
}

int CManualCalibrationData::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr || selected_ < 0 || selected_ >= static_cast<int>(points_.size())) {
        return 1;
    }
    CalibrationPoint& point = points_[static_cast<size_t>(selected_)];
    const float width = std::trunc(RectWidth(event->windowRect));
    const float height = std::trunc(RectHeight(event->windowRect));
    const wpPoint p = PointerOf(*event);
    // With the box's left side at 10 and the last pointer at 50, a move to 35 gives -15 and is
    // refused, since 10 - 15 is below 0. lastPointer_ stays 50, so a following move to 45 gives -5
    // and passes.
    const float dx = std::trunc(p.x - lastPointer_.x);
    const float dy = std::trunc(p.y - lastPointer_.y);
    if (point.box.left + dx < 0 || point.box.right + dx > width || point.box.top + dy < 0 ||
        point.box.bottom + dy > height) {
        // Past the edge: the next move measures from the last accepted position.
        return 1;
    }
    // The first move that passes the edge test turns the press into a drag; a plain click never
    // changes the window's view state.
    if (point.state == kPointPressed) {
        point.state = kPointDragging;
        SetDragging(true);
    } else if (point.state != kPointDragging) {
        return 1;
    }
    wpRect moved = point.box;
    if (MoveRectWithinSize(p, point.box, moved, lastPointer_, width, height)) {
        // The point shifts by as much as its box did, which keeps the offset between them even
        // where HitBox had moved the box off centre.
        point.x += moved.left - point.box.left;
        point.y += moved.top - point.box.top;
        point.box = moved;
        lastPointer_ = p;
        ReportPoint(point, event->windowRect);
        PublishPoints();
    }
    return 1;
}

// Sends no report, because the placing click and each drag step have already sent theirs. The
// event is not read, so it may be null.
int CManualCalibrationData::OnLButtonUp(WinEventArgs* event, int) {
    if (selected_ >= 0 && selected_ < static_cast<int>(points_.size())) {
        CalibrationPoint& point = points_[static_cast<size_t>(selected_)];
        if (point.state == kPointPressed) {
            point.state = kPointPlaced;
        } else if (point.state == kPointDragging) {
            SetDragging(false);
            point.state = kPointPlaced;
        }
    }
    selected_ = -1;
    return 1;
}

void CManualCalibrationData::SetDragging(bool dragging) {
    if (display_ && !display_->SetWindowViewState.empty()) {
        display_->SetWindowViewState(window_, dragging ? 1 : 0);
    }
}

// Drawing, on the play library's thread.

bool CManualCalibrationData::DrawPoints(int key, long, HDC dc) {
    const wpRect area = display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(window_)
                                                                             : wpRect{0, 0, 0, 0};
    // Starts at 0,0 because points are stored relative to the window, whatever the window's own
    // position.
    const wpRect bounds{0, 0, RectWidth(area), RectHeight(area)};
    if (!published_.Take(drawCopy_)) {
        return false;
    }
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(key, dc) : nullptr;
    if (render == nullptr) {
        return false;
    }
    const int count = std::min<int>(drawCopy_.count, kMaxPoints);
    for (int i = 0; i < count; ++i) {
        DrawPoint(render, dc, bounds, drawCopy_.points[i]);
    }
    const float x = drawCopy_.locationX;
    const float y = drawCopy_.locationY;
    // The points are already drawn here, so returning early leaves out only the location mark.
    if (x == 0 || y == 0 || !showLocation_.load() || x < kMarkerMinimum || y < kMarkerMinimum) {
        return false;
    }
    DrawLocation(render, dc, bounds, x, y);
    return true;
}

void CManualCalibrationData::DrawPoint(Panekit::IWindowRender* render, HDC dc, const wpRect& bounds,
                                       const PointSnapshot::Entry& point) {
    // The state needs its own test, because an empty box at 0,0 passes as inside the bounds.
    if (!BoxInside(point.box, bounds) || point.state <= 0) {
        return;
    }
    const Panekit::wpColor colour = point.state == kPointDetermined ? determinedColour_ : placedColour_;
    const float x = point.x;
    const float y = point.y;
    render->DrawLine(dc, &bounds, Panekit::wpPoint{x - kCrossArm, y}, Panekit::wpPoint{x + kCrossArm, y}, 0,
                     kCrossWidth, colour);
    render->DrawLine(dc, &bounds, Panekit::wpPoint{x, y - kCrossArm}, Panekit::wpPoint{x, y + kCrossArm}, 0,
                     kCrossWidth, colour);
    Panekit::wpPen pen{};
    pen.red = colour.red;
    pen.green = colour.green;
    pen.blue = colour.blue;
    pen.alpha = colour.alpha;
    pen.size = labelPen_.width;
    std::snprintf(pen.font, sizeof(pen.font), "%s", labelPen_.fontName);
    char text[16];
    std::snprintf(text, sizeof(text), "%d", point.id);
    render->DrawTextAt(dc, Panekit::wpPoint{x + 2, y + 3}, &pen, text, 0, 1);
}

void CManualCalibrationData::DrawLocation(Panekit::IWindowRender* render, HDC dc, const wpRect& bounds, float x,
                                          float y) {
    render->FillRectangle(dc, &bounds, Panekit::wpPoint{x - kMarkerInner, y - kMarkerInner},
                          Panekit::wpPoint{x + kMarkerInner, y + kMarkerInner}, kMarkerColour);
    const float o = kMarkerOuter;
    const float a = kMarkerArm;
    // The four corners of the outer square, two arms each, along its edges.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // The signs in corner push outwards from the centre, and the arms run back inwards. For a mark
    // at 100,100 the first corner is 85,85, with arms to 90,85 and 85,90.
    for (const auto& corner : corners) {
        const float cx = x + corner[0] * o;
        const float cy = y + corner[1] * o;
        render->DrawLine(dc, &bounds, Panekit::wpPoint{cx, cy}, Panekit::wpPoint{cx - corner[0] * a, cy}, 0, 1.0f,
                         kMarkerColour);
        render->DrawLine(dc, &bounds, Panekit::wpPoint{cx, cy}, Panekit::wpPoint{cx, cy - corner[1] * a}, 0, 1.0f,
                         kMarkerColour);
    }
}

}  // namespace Avcore
