/*
 * Lets the user place, drag and delete calibration points on one video window, or click a single
 * check point, and draws them over the picture. Join hooks the object up to mouse events, drawing
 * and window size changes, and Leave undoes that. Mouse presses pass through the Accept methods,
 * which may already pick a point, and then the On methods, which edit points_ in window pixels.
 * Edits reach Draw as records that Publish puts into ring_, while the check data is shared through
 * check_ under checkMutex_. Points go to the page in grid coordinates, so they do not depend on
 * the window's size.
 */
#include "media/ptz/CSteroCalbrationOP.h"

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/RectHelpers.h"
#include "media/core/WinEventKey.h"
#include "media/overlays/RepaintOverlay.h"

namespace Avcore {
namespace {

using RegionHandler = fastdelegate::FastDelegate2<int, const wpRect&>;
using Panekit::wpColor;

// The highest grid coordinate: the 8192 steps of an axis run from 0 to 8191.
constexpr float kGrid = 8191.0f;
constexpr int kSmallWindow = 10;
constexpr int kMarkSize = 20;
constexpr float kMarkWidth = 3.0f;
constexpr float kTextSize = 10.0f;
// The colour values are handed to the window library as they are.
constexpr wpColor kCurrentColour{255, 255, 0, 0};
constexpr wpColor kPointColour{0, 0, 255, 0};
constexpr wpColor kCheckColour{255, 0, 0, 0};
constexpr int kCheckPriority = 5;
constexpr int kEditPriority = 2;

// One side of 10 pixels or less is enough to count as small; such a size is no usable base for
// scaling points.
bool IsSmall(const wpRect& rect) {
    return rect.right - rect.left <= kSmallWindow || rect.bottom - rect.top <= kSmallWindow;
}

wpPoint PointerOf(const WinEventArgs& event) {
    return wpPoint{static_cast<float>(event.x), static_cast<float>(event.y)};
}

}  // namespace

// Only prepares the object; no events or drawing arrive until Join or SetEnabled(true) hooks it
// up.
CSteroCalbrationOP::CSteroCalbrationOP(int windowId, HWND window, int playerId,
                                       const ComponentContext* context)
    : windowId_(windowId), window_(window), playerId_(playerId) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    translation_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    drawHandler_.bind(this, &CSteroCalbrationOP::Draw);
}

CSteroCalbrationOP::~CSteroCalbrationOP() {
    // The display and the player may still hold this object as handler, so it must be unhooked
    // before it goes.
    Leave();
}

int CSteroCalbrationOP::EventKey() const {
    return WinEventKeyOf(display_.get(), windowId_);
}

void CSteroCalbrationOP::Join() {
    Foundation::ConnectHostSignal(&context_, "videoPlayWinRegionChangeSignal",
                                  RegionHandler(this, &CSteroCalbrationOP::OnWindowRegionChanged));
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(EventKey(), this);
    }
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerId_, drawHandler_, nullptr);
    }
    joined_ = true;
}

void CSteroCalbrationOP::Leave() {
    // Makes a second call harmless: the destructor calls Leave even when SetNumType has already
    // done so.
    if (!joined_) {
        return;
    }
    joined_ = false;
    Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal",
                                     RegionHandler(this, &CSteroCalbrationOP::OnWindowRegionChanged));
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(EventKey(), this);
    }
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, drawHandler_);
    }
}

wpRect CSteroCalbrationOP::TakeClientRect(bool replaceSmall) {
    wpRect rect = display_ && !display_->GetWindowClientRect.empty()
                      ? display_->GetWindowClientRect(windowId_)
                      : wpRect{0, 0, 0, 0};
    // Without a usable size the grid itself serves as the window, so grid and window coordinates
    // coincide. A configured x of 4096 is then stored as 4096, and when the window becomes 800
    // wide, OnWindowRegionChanged scales it to 400.
    if (replaceSmall && IsSmall(rect)) {
        rect = wpRect{0, 0, kGrid, kGrid};
    }
    SetWindowRect(rect);
    return rect;
}

// Keeps two copies: windowRect_ for the editing code and check_.window for Draw, which reads it
// under the mutex. Change the rectangle through this method, or the two drift apart.
void CSteroCalbrationOP::SetWindowRect(const wpRect& rect) {
    windowRect_ = rect;
    std::lock_guard<std::mutex> lock(checkMutex_);
    check_.window = rect;
}

// As with the window rectangle, checkMode_ serves the mouse handlers and check_.checkMode serves
// Draw, so both must change together.
void CSteroCalbrationOP::SetCheckMode(bool on) {
    checkMode_ = on;
    std::lock_guard<std::mutex> lock(checkMutex_);
    check_.checkMode = on;
}

void CSteroCalbrationOP::SetCheckPoint(const wpPoint& point) {
    std::lock_guard<std::mutex> lock(checkMutex_);
    check_.checkPoint = point;
}

void CSteroCalbrationOP::ResetCheck() {
    std::lock_guard<std::mutex> lock(checkMutex_);
    // A coordinate of -1 marks that no check point has been placed; Draw tests for this value.
    check_.checkPoint = wpPoint{-1.0f, -1.0f};
    check_.result.clear();
}

Json::Value CSteroCalbrationOP::ToGrid(const wpPoint& point) const {
    const GridPoint grid = PointToGrid(point, static_cast<int>(RectWidth(windowRect_)),
                                       static_cast<int>(RectHeight(windowRect_)));
    Json::Value pair(Json::arrayValue);
    pair.append(grid.x);
    pair.append(grid.y);
    return pair;
}

// Hands Draw a complete copy of the points and the current index, so Draw never touches points_
// while a mouse handler changes it. Call it after each change to either that should be seen.
void CSteroCalbrationOP::Publish() {
    DrawRecord record;
    record.points = points_;
    record.current = current_;
    ring_.Put(record);
    RepaintOverlay(display_.get(), windowId_);
}

void CSteroCalbrationOP::SendPoints() {
    Json::Value list(Json::arrayValue);
    for (const wpPoint& point : points_) {
        list.append(ToGrid(point));
    }
    Json::Value params;
    // Page event "SteroCalibrationData" {SteroCalibrationData}: the stereo-calibration points placed so far, on the 8192 grid.
    params["SteroCalibrationData"] = list;
    Foundation::FirePageEvent(&context_, "SteroCalibrationData", params);
}

bool CSteroCalbrationOP::SetNumType(int num, int type) {
    if (!enabled_) {
        return true;
    }
    TakeClientRect(true);
    type_ = type;
    SetCheckMode(false);
    if (num >= 1) {
        // Points already placed stay and count towards the new number: with one point present and
        // num 3, two more can be added.
        pointCount_ = num;
        Join();
        state_ = kPlacing;
    } else {
        pointCount_ = -1;
        Leave();
        state_ = kInactive;
    }
    return true;
}

bool CSteroCalbrationOP::SetConfig(const char* config) {
    const wpRect rect = TakeClientRect(true);
    Json::Value list;
    // Text that is not a JSON list leaves the present points alone and still returns true.
    if (config == nullptr || !Foundation::ParseJson(config, list) || !list.isArray()) {
        return true;
    }
    points_.clear();
    Join();
    // The expected count becomes the list's length, so a loaded set counts as complete and a click
    // beside its points adds none.
    pointCount_ = static_cast<int>(list.size());
    SetCheckMode(false);
    const float width = static_cast<float>(static_cast<int>(RectWidth(rect)));
    const float height = static_cast<float>(static_cast<int>(RectHeight(rect)));
    for (const Json::Value& item : list) {
        // An entry that is no array or has a non-numeric coordinate gets 0 for it rather than
        // being dropped, which keeps the other points at their index.
        const int x = item.isArray() && item[0].isNumeric() ? item[0].asInt() : 0;
        const int y = item.isArray() && item[1].isNumeric() ? item[1].asInt() : 0;
        // Converts grid to window pixels: in a window 800 wide, x 8191 lands at 800 and x 4096 at
        // about 400.
        points_.push_back(
            wpPoint{static_cast<float>(x) * width / kGrid, static_cast<float>(y) * height / kGrid});
    }
    Publish();
    return true;
}

bool CSteroCalbrationOP::ClearAll() {
    if (!points_.empty()) {
        points_.clear();
        // The empty record is published first, because SetNumType(-1, 0) disconnects the drawing
        // through Leave.
        Publish();
    }
    SetNumType(-1, 0);
    current_ = -1;
    SetCheckMode(false);
    return true;
}

bool CSteroCalbrationOP::EnableCheck(bool enable) {
    current_ = -1;
    // Takes the real client rectangle even when it is small, since no stored grid points are
    // converted here.
    TakeClientRect(false);
    SetCheckMode(enable);
    ResetCheck();
    if (enable) {
        Join();
    }
    return true;
}

bool CSteroCalbrationOP::SetCheckResult(const char* result) {
    std::lock_guard<std::mutex> lock(checkMutex_);
    // A null result is stored as empty text, which Draw treats as no answer yet.
    check_.result = result == nullptr ? "" : result;
    return true;
}

bool CSteroCalbrationOP::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled) {
        if (display_ && !display_->RegisterWinEventHandler.empty()) {
            display_->RegisterWinEventHandler(EventKey(), this);
        }
        joined_ = true;
        return true;
    }
    // Only the mouse events are given up; the drawing and size signal stay connected, so placed
    // points remain visible and follow the window.
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(EventKey(), this);
    }
    current_ = -1;
    ResetCheck();
    return true;
}

int CSteroCalbrationOP::HitTest(float x, float y) const {
    for (size_t i = 0; i < points_.size(); ++i) {
        // Differences are cut to whole pixels before the comparison, so a point just under one
        // pixel beyond the tolerance still counts. Where points overlap, the one with the lowest
        // index wins.
        const int dx = static_cast<int>(x - points_[i].x);
        const int dy = static_cast<int>(y - points_[i].y);
        if (dx >= -kHitTolerance && dx <= kHitTolerance && dy >= -kHitTolerance && dy <= kHitTolerance) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CSteroCalbrationOP::AcceptLButtonDown(int, WinEventArgs* event, int* primary, int*) {
    if (!enabled_) {
        return false;
    }
    if (primary != nullptr) {
        *primary = checkMode_ ? kCheckPriority : kEditPriority;
    }
    // The hit test runs here, ahead of OnLButtonDown: a press on an existing point sets kPicked,
    // so that method starts a drag instead of adding another point.
    if (event != nullptr && (state_ <= 9 || state_ == kPicked)) {
        const int hit = HitTest(static_cast<float>(event->x), static_cast<float>(event->y));
        if (hit >= 0) {
            current_ = hit;
            state_ = kPicked;
            Publish();
        }
    }
    return true;
}

bool CSteroCalbrationOP::AcceptLButtonUp(int, WinEventArgs*, int* primary, int*) {
    // Every release ends a drag, whoever takes it.
    dragging_ = false;
    if (checkMode_) {
        return true;
    }
    // Outside check mode the release is accepted only when the set is complete: with four points
    // asked for and three placed, this returns false.
    if (static_cast<int>(points_.size()) != pointCount_) {
        return false;
    }
    if (primary != nullptr) {
        *primary = kEditPriority;
    }
    return true;
}

bool CSteroCalbrationOP::AcceptRButtonDown(int, WinEventArgs*, int* primary, int*) {
    if (primary != nullptr) {
        *primary = kEditPriority;
    }
    return true;
}

bool CSteroCalbrationOP::AcceptMouseMove(int, WinEventArgs*, int* primary, int*) {
    if (primary != nullptr) {
        *primary = kEditPriority;
    }
    return true;
}

int CSteroCalbrationOP::OnLButtonDown(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    const wpPoint pointer = PointerOf(*event);
    if (checkMode_) {
        SetCheckPoint(pointer);
        Json::Value params;
        params["CheckPoint"] = ToGrid(pointer);
        // Page event "checkCalibrate" {CheckPoint}: the check point clicked, on the 8192 grid.
        Foundation::FirePageEvent(&context_, "checkCalibrate", params);
        return 1;
    }
    if (state_ >= kInactive && state_ <= kPlacing) {
        // With pointCount_ 2, the first two clicks add the points 0 and 1; a third click beside
        // them adds nothing, moves to kAllPlaced and returns -1.
        if (static_cast<int>(points_.size()) >= pointCount_) {
            state_ = kAllPlaced;
            return -1;
        }
        current_ = static_cast<int>(points_.size());
        points_.push_back(pointer);
        Publish();
        state_ = kPlacing;
        // The new point is already current, so moving the mouse before the release adjusts it in
        // the same press.
        dragging_ = true;
        return 1;
    }
    if (state_ == 9 || state_ == kPicked) {
        // While points are missing, the state returns to kPlacing so the next free click adds one;
        // the picked point can still be dragged, as that depends on dragging_ and current_.
        if (static_cast<int>(points_.size()) != pointCount_) {
            state_ = kPlacing;
        }
        dragging_ = true;
    }
    return 1;
}

int CSteroCalbrationOP::OnLButtonUp(WinEventArgs*, int) {
    if (!checkMode_) {
        // Sends the whole list rather than the changed point, once per release instead of on each
        // mouse move.
        SendPoints();
    }
    return 1;
}

int CSteroCalbrationOP::OnRButtonDown(WinEventArgs*, int) {
    if (current_ >= 0 && current_ < static_cast<int>(points_.size())) {
        // Later points move down one index, so current_ is reset rather than left on a neighbour.
        // Going back to kPlacing lets a replacement be placed, which is added at the end.
        points_.erase(points_.begin() + current_);
        current_ = -1;
        Publish();
        state_ = kPlacing;
    }
    return 1;
}

int CSteroCalbrationOP::OnMouseMove(WinEventArgs* event, int) {
    const bool editing = state_ == kPlacing || state_ == kAllPlaced || state_ == 9 || state_ == kPicked;
    if (event == nullptr || !editing || !dragging_ || current_ < 0 ||
        current_ >= static_cast<int>(points_.size())) {
        return 1;
    }
    points_[static_cast<size_t>(current_)] = PointerOf(*event);
    Publish();
    return 1;
}

void CSteroCalbrationOP::OnWindowRegionChanged(int windowId, const wpRect& rect) {
    // A collapsed window must not be used for scaling: a width of 0 would move the points to x 0,
    // and no later resize could bring them back.
    if (windowId != windowId_ || IsSmall(rect)) {
        return;
    }
    const float oldWidth = RectWidth(windowRect_);
    const float oldHeight = RectHeight(windowRect_);
    if (oldWidth > 0 && oldHeight > 0) {
        const float sx = RectWidth(rect) / oldWidth;
        const float sy = RectHeight(rect) / oldHeight;
        for (wpPoint& point : points_) {
            // Adding 0.5 before the cut rounds to the nearest pixel: when the width grows from 800
            // to 1200, x 101 becomes 151.5 and is stored as 152.
            point = wpPoint{static_cast<float>(static_cast<int>(point.x * sx + 0.5f)),
                            static_cast<float>(static_cast<int>(point.y * sy + 0.5f))};
        }
    }
    SetWindowRect(rect);
    Publish();
}

bool CSteroCalbrationOP::Draw(int windowId, long, HDC dc) {
    if (windowId != windowId_) {
        return false;
    }
    Panekit::IWindowRender* render = display_ && !display_->GetWindowRenderer.empty()
                                         ? display_->GetWindowRenderer(windowId_, dc)
                                         : nullptr;
    if (render == nullptr) {
        return true;
    }
    CheckView check;
    {
        std::lock_guard<std::mutex> lock(checkMutex_);
        // Copies the check data so the mutex is not held during the drawing calls.
        check = check_;
    }
    if (!check.checkMode) {
        const DrawRecord* record = ring_.Take();
        if (record == nullptr) {
            return true;
        }
        for (size_t i = 0; i < record->points.size(); ++i) {
            const bool current = static_cast<int>(i) == record->current;
            render->DrawPointMark(dc, Panekit::wpPoint{record->points[i].x, record->points[i].y}, kMarkSize,
                                  kMarkWidth, current ? kCurrentColour : kPointColour, 0);
        }
        return true;
    }
    const wpPoint point = check.checkPoint;
    if (point.x == -1.0f || point.y == -1.0f) {
        return true;
    }
    render->DrawPointMark(dc, Panekit::wpPoint{point.x, point.y}, kMarkSize, kMarkWidth, kCheckColour, 0);
    if (check.result.empty()) {
        return true;
    }
    Panekit::wpPen pen{};
    pen.red = kCheckColour.red;
    pen.green = kCheckColour.green;
    pen.blue = kCheckColour.blue;
    pen.alpha = kCheckColour.alpha;
    pen.size = kTextSize;
    const float width = RectWidth(check.window);
    const int heightLeft = static_cast<int>(RectHeight(check.window) - point.y);
    // The text sits right of and below the point unless 20 pixels or less remain on that side. In
    // a 400x300 window the point (390, 100) has 10 left horizontally, so the text goes to (375,
    // 105).
    const Panekit::wpPoint at{width - point.x > 20 ? point.x + 5 : point.x - 15,
                              heightLeft > 20 ? point.y + 5 : point.y - 15};
    render->DrawTextAt(dc, at, &pen, check.result.c_str(), 0, 1);
    return true;
}

}  // namespace Avcore
