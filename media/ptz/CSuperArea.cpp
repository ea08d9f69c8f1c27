/*
 * Runs the editing of one rectangle over a video window as a state machine fed by the mouse. A
 * press, move or release first passes an Accept method, which claims it by writing a priority and
 * a kind of claim; the matching On method then advances state_ and changes region_. Publish hands
 * window and region together to ring_, from which Draw reads them on another thread, while the
 * style is shared under styleMutex_. Enable has to run before the region takes part, and Detach
 * undoes it. A finished drag and SetRegion both report grid values, while signals for window size
 * and zoom rescale region_ without a report.
 */
#include "media/ptz/CSuperArea.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/core/CTextPen.h"
#include "media/core/WinEventKey.h"
#include "media/overlays/ClampPointToRect.h"
#include "media/overlays/RepaintOverlay.h"
#include "media/players/ProductField.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

constexpr float kGrid = 8191.0f;
constexpr float kMinResize = 4.0f;
constexpr int kLeftPress = 5;
const Panekit::wpColor kFillColour{0, 0, 0, 1.0f};
const Panekit::wpColor kFrameColour{255, 255, 0, 1.0f};
const Panekit::wpColor kHandleColour{255, 0, 0, 1.0f};

using RegionHandler = fastdelegate::FastDelegate2<int, const wpRect&>;
using ZoomHandler = fastdelegate::FastDelegate2<int, wpRect>;

int PixelToGrid(float value, int size) {
    if (size <= 0) {
        return 0;
    }
    return static_cast<int>(std::min(kGrid, value * kGrid / static_cast<float>(size)));
}

// Rounds to the nearest whole pixel and caps at the size, so the truncation in PixelToGrid is made
// good: grid 4095 at 960 pixels is 479.94 and becomes 480 again.
float GridToPixel(float value, int size) {
    return static_cast<float>(
        std::min(size, static_cast<int>(value * static_cast<float>(size) / kGrid + 0.5f)));
}

// A drag may run in any direction; sorting the two points gives left <= right and top <= bottom,
// which the bounds test in HitTest and the size check in MoveTo rely on.
wpRect Ordered(const wpPoint& a, const wpPoint& b) {
    return wpRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The limits are 0 to the window's width and height, not its edges, because region points count
// from the window's own corner.
wpRect ClampedToWindow(wpRect rect, const wpRect& window) {
    const float width = RectWidth(window);
    const float height = RectHeight(window);
    rect.left = std::clamp(rect.left, 0.0f, width);
    rect.right = std::clamp(rect.right, 0.0f, width);
    rect.top = std::clamp(rect.top, 0.0f, height);
    rect.bottom = std::clamp(rect.bottom, 0.0f, height);
    return rect;
}

bool SameRect(const wpRect& a, const wpRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The point lies within `tolerance` pixels of the segment; 0 asks for a point exactly on it.
bool PointOnSegment(const wpPoint& p, const wpPoint& a, const wpPoint& b, float tolerance) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    float t = 0;
    // A segment of zero length keeps t at 0, so the distance is taken to its single point and
    // nothing is divided by zero.
    if (lengthSquared > 0) {
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0f, 1.0f);
    }
    // Offset from the point to the nearest spot on the segment. For p (5,3) and a segment from
    // (0,0) to (10,0), t is 0.5 and the offset (0,-3); 9 <= 16 makes it a hit at tolerance 4.
    const float ex = a.x + t * dx - p.x;
    const float ey = a.y + t * dy - p.y;
    if (tolerance <= 0) {
        return ex == 0 && ey == 0;
    }
    return ex * ex + ey * ey <= tolerance * tolerance;
}

// Press, move and release take the pointer through this one conversion, so start_ and later
// positions can be compared exactly.
wpPoint PointerOf(const WinEventArgs& event) {
    return ClampPointToRect(wpPoint{static_cast<float>(event.x), static_cast<float>(event.y)},
                            event.windowRect);
}

// Relies on the numeric order of State: kMovePressed and above are the move and resize states,
// while kFinished and kSelected lie between kDrawing and them and are no drag.
bool IsDragState(int state) {
    return state == CSuperArea::kDrawPressed || state == CSuperArea::kDrawing ||
           state >= CSuperArea::kMovePressed;
}

}  // namespace

// Only looks up interfaces and the current zoom; no handler, draw callback or signal is connected
// until Enable.
CSuperArea::CSuperArea(const ComponentContext* context, int nodeIndex, int playerId, int regionIndex,
                       Owner owner)
    : playerId_(playerId), nodeIndex_(nodeIndex), regionIndex_(regionIndex), owner_(owner) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    forwarding_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMessageForwardingSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    // Starting value of the zoom; later changes arrive through OnZoomChanged, which compares them
    // with this one.
    if (players_ && !players_->GetLocalEnlargeRegion.empty()) {
        zoom_ = players_->GetLocalEnlargeRegion(nodeIndex_);
    }
    // Bound once and kept as a member, so that Enable and Detach pass the same delegate.
    drawHandler_.bind(this, &CSuperArea::Draw);
}

CSuperArea::~CSuperArea() {
    // The display may already be gone: no repaint on the way out.
    Detach();
}

// The flag keeps a second call from registering twice. An interface or method that is absent is
// skipped, and the result is still true.
bool CSuperArea::Enable() {
    if (enabled_) {
        return true;
    }
    enabled_ = true;
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerId_, drawHandler_, nullptr);
    }
    Foundation::ConnectHostSignal(&context_, "videoPlayWinRegionChangeSignal",
                                  RegionHandler(this, &CSuperArea::OnWindowRegionChanged));
    Foundation::ConnectHostSignal(&context_, "videoPlaChangeSignal",
                                  ZoomHandler(this, &CSuperArea::OnZoomChanged));
    return true;
}

bool CSuperArea::Disable() {
    if (!enabled_) {
        return true;
    }
    // Detach goes first so that the repaint happens when the region no longer draws and its last
    // picture can disappear.
    Detach();
    Repaint();
    return true;
}

// Does nothing on a disabled region, so the destructor may follow Disable. Selection, fill,
// resizability and label are lost, while region_ and nodeRect_ keep their values.
void CSuperArea::Detach() {
    if (!enabled_) {
        return;
    }
    handleIndex_ = -1;
    enabled_ = false;
    // Set before the draw callback is disconnected: a Draw that starts in between sees kEmpty and
    // gives up.
    state_.store(kEmpty);
    {
        std::lock_guard<std::mutex> lock(styleMutex_);
        style_ = Style{};
    }
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, drawHandler_);
    }
    // Has to name the same object and method as the connection made in Enable.
    Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal",
                                     RegionHandler(this, &CSuperArea::OnWindowRegionChanged));
    Foundation::DisconnectHostSignal(&context_, "videoPlaChangeSignal",
                                     ZoomHandler(this, &CSuperArea::OnZoomChanged));
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
}

// Without a display the result is an empty rectangle, which callers must expect: SetRegion
// switches to the grid size and the zoom conversions return their point unchanged.
wpRect CSuperArea::NodeScreenRect() const {
    if (!display_ || display_->GetWindowDisplayRect.empty()) {
        return wpRect{0, 0, 0, 0};
    }
    return display_->GetWindowDisplayRect(nodeIndex_);
}

bool CSuperArea::SetRegion(int left, int top, int right, int bottom, int state) {
    if (!enabled_ || left < 0 || top < 0 || right < 0 || bottom < 0) {
        return false;
    }
    wpRect rect = NodeScreenRect();
    // A window this small gives no useful pixels, so the grid itself serves as the window and a
    // grid value is its own pixel value. As nodeRect_ keeps that size, OnWindowRegionChanged can
    // scale the region down later: 4095 becomes about 480 once the window is 960 wide.
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGrid, kGrid};
    }
    const int width = static_cast<int>(RectWidth(rect));
    const int height = static_cast<int>(RectHeight(rect));
    wpPoint first{GridToPixel(static_cast<float>(left), width), GridToPixel(static_cast<float>(top), height)};
    wpPoint second{GridToPixel(static_cast<float>(right), width),
                   GridToPixel(static_cast<float>(bottom), height)};
    // The arguments refer to the whole picture, but region_ is kept in pixels of the zoomed view.
    if (IsZoomed()) {
        first = PictureToView(first);
        second = PictureToView(second);
    }
    region_ = wpRect{first.x, first.y, second.x, second.y};
    // The caller chooses the state and it is stored unchecked. Reset passes kEmpty, after which
    // Draw shows nothing and the next press starts a new rectangle.
    state_.store(state);
    nodeRect_ = rect;
    SetSelectedFlag(true);
    if (!owner_.empty()) {
        owner_(regionIndex_);
    }
    PublishRegion();
    action_ = 0;
    // Sends back the caller's own grid values, not ones recomputed from rounded pixels.
    Report(left, top, right, bottom);
    return true;
}

// Ignored until a rectangle has been drawn. Flag and state change together, because Draw looks at
// the flag for the handles and the mouse methods look at the state. Clearing the selection during
// a move or resize also ends that drag.
void CSuperArea::SetSelected(bool selected) {
    if (state_.load() <= kDrawing || IsSelected() == selected) {
        return;
    }
    SetSelectedFlag(selected);
    state_.store(selected ? kSelected : kFinished);
    Repaint();
}

// Changes the flag only; state and repaint are left to the caller.
void CSuperArea::SetSelectedFlag(bool selected) {
    std::lock_guard<std::mutex> lock(styleMutex_);
    style_.selected = selected;
}

void CSuperArea::SetStyle(bool filled, bool resizable) {
    {
        // The inner scope releases the lock before Repaint. Draw takes the same non-recursive
        // mutex, so a repaint that drew on this thread would otherwise block. SetResizable and
        // SetLabel follow the same pattern.
        std::lock_guard<std::mutex> lock(styleMutex_);
        style_.filled = filled;
        style_.resizable = resizable;
    }
    Repaint();
}

void CSuperArea::SetResizable(bool resizable) {
    {
        std::lock_guard<std::mutex> lock(styleMutex_);
        style_.resizable = resizable;
    }
    Repaint();
}

void CSuperArea::SetLabel(const std::string& label) {
    {
        std::lock_guard<std::mutex> lock(styleMutex_);
        style_.label = label;
    }
    Repaint();
}

bool CSuperArea::IsSelected() const {
    std::lock_guard<std::mutex> lock(styleMutex_);
    return style_.selected;
}

bool CSuperArea::IsResizable() const {
    std::lock_guard<std::mutex> lock(styleMutex_);
    return style_.resizable;
}

bool CSuperArea::IsFilled() const {
    std::lock_guard<std::mutex> lock(styleMutex_);
    return style_.filled;
}

std::string CSuperArea::Label() const {
    std::lock_guard<std::mutex> lock(styleMutex_);
    return style_.label;
}

// A zero zoom region (no digital zoom to ask) counts as the whole picture.
bool CSuperArea::IsZoomed() const {
    const wpRect none{0, 0, 0, 0};
    const wpRect whole{0, 0, kGrid, kGrid};
    return !SameRect(zoom_, none) && !SameRect(zoom_, whole);
}

// Turns the zoom region from grid values into pixels of the unzoomed window: a left edge of 2048
// in a window 960 wide becomes 240.
wpRect CSuperArea::ZoomInPixels() const {
    const wpRect node = NodeScreenRect();
    const int width = static_cast<int>(RectWidth(node));
    const int height = static_cast<int>(RectHeight(node));
    return wpRect{GridToPixel(zoom_.left, width), GridToPixel(zoom_.top, height),
                  GridToPixel(zoom_.right, width), GridToPixel(zoom_.bottom, height)};
}

// Scales by the share of the picture that is visible, then adds its offset. With a window 960 wide
// and a zoom region from 240 to 720, view x 200 becomes 480 * 200 / 960 + 240 = 340.
wpPoint CSuperArea::ViewToPicture(const wpPoint& point) const {
    const wpRect node = NodeScreenRect();
    const wpRect zoomed = ZoomInPixels();
    if (RectWidth(node) <= 0 || RectHeight(node) <= 0) {
        return point;
    }
    return wpPoint{RectWidth(zoomed) * point.x / RectWidth(node) + zoomed.left,
                   RectHeight(zoomed) * point.y / RectHeight(node) + zoomed.top};
}

// Inverse of ViewToPicture: in the same example picture x 340 becomes 960 * (340 - 240) / 480 =
// 200. A zoom region without width or height returns the point unchanged instead of dividing by
// zero.
wpPoint CSuperArea::PictureToView(const wpPoint& point) const {
    const wpRect node = NodeScreenRect();
    const wpRect zoomed = ZoomInPixels();
    if (RectWidth(zoomed) <= 0 || RectHeight(zoomed) <= 0) {
        return point;
    }
    return wpPoint{RectWidth(node) * (point.x - zoomed.left) / RectWidth(zoomed),
                   RectHeight(node) * (point.y - zoomed.top) / RectHeight(zoomed)};
}

// The record is stored before the repaint is requested, so the paint finds the new place. Draw
// takes both rectangles from it and never touches region_ or nodeRect_, which have no lock.
void CSuperArea::Publish(const wpRect& window, const wpRect& region) {
    ring_.Put(DrawRecord{window, region});
    Repaint();
}

// Without new frames the window's overlay view shows the region only when it paints again.
void CSuperArea::Repaint() const {
    RepaintOverlay(display_.get(), nodeIndex_);
}

void CSuperArea::Report(int left, int top, int right, int bottom) {
    if (!forwarding_ || forwarding_->ForwardMessage.empty()) {
        return;
    }
    Json::Value message;
    // Page event "SuperRegionDataChangeded" {index, left, top, right, bottom, action}: a region drawn or changed by mouse, on the 8192 grid.
    message["event"] = "SuperRegionDataChangeded";
    // Refers to the object inside message, so the fields set here go out with both events; the
    // second one only adds regionIndex.
    Json::Value& params = message["params"];
    params["index"] = regionIndex_;
    params["left"] = left;
    params["top"] = top;
    params["right"] = right;
    params["bottom"] = bottom;
    params["action"] = action_;
    forwarding_->ForwardMessage("SuperRegionDataChangeded", Foundation::WriteFastJson(message).c_str());
    // Page event "ModifySuperAreaData" {index, regionIndex, left, top, right, bottom, action}: the same change for older pages.
    message["event"] = "ModifySuperAreaData";
    params["regionIndex"] = regionIndex_;
    forwarding_->ForwardMessage("ModifySuperAreaData", Foundation::WriteFastJson(message).c_str());
}

// Undoes the view conversion first, then scales to the grid. With the zoom region from 240 to 720
// in a window 960 wide, a left edge at 200 is picture pixel 340 and is reported as 2900.
void CSuperArea::ReportRegion(const wpRect& window) {
    wpPoint first{region_.left, region_.top};
    wpPoint second{region_.right, region_.bottom};
    if (IsZoomed()) {
        first = ViewToPicture(first);
        second = ViewToPicture(second);
    }
    const int width = static_cast<int>(RectWidth(window));
    const int height = static_cast<int>(RectHeight(window));
    Report(PixelToGrid(first.x, width), PixelToGrid(first.y, height), PixelToGrid(second.x, width),
           PixelToGrid(second.y, height));
}

// The mouse handlers pass 1 on the first move of a drag and 0 on its release.
void CSuperArea::SetNodeViewFlag(int flag) {
    if (display_ && !display_->SetWindowViewState.empty()) {
        display_->SetWindowViewState(nodeIndex_, flag);
    }
}

// Corners run clockwise from the top left, so (index + 1) % 4 is the next corner along an edge and
// (index + 2) % 4 the opposite one.
wpPoint CSuperArea::Corner(int index) const {
    switch (index) {
        case 0:
            return wpPoint{region_.left, region_.top};
        case 1:
            return wpPoint{region_.right, region_.top};
        case 2:
            return wpPoint{region_.right, region_.bottom};
        default:
            return wpPoint{region_.left, region_.bottom};
    }
}

int CSuperArea::HitCorner(const wpPoint& point, float tolerance) const {
    for (int index = 0; index < 4; ++index) {
        const wpPoint corner = Corner(index);
        // Truncation widens the reach to just under one more pixel: a distance of 4.9 still counts
        // at tolerance 4. On a tiny region several corners may qualify and the lowest index wins.
        if (std::fabs(std::trunc(point.x - corner.x)) <= tolerance &&
            std::fabs(std::trunc(point.y - corner.y)) <= tolerance) {
            return index;
        }
    }
    return -1;
}

// Besides the answer it leaves the corner found in handleIndex_, from which OnLButtonDown chooses
// between moving and resizing.
bool CSuperArea::HitTest(const wpPoint& point) {
    const bool exact = IsProductField(customer_.get(), "Camera") || IsProductField(customer_.get(), "ZORA");
    const float cornerTolerance = exact ? 2.0f : 4.0f;
    if (IsResizable()) {
        handleIndex_ = HitCorner(point, cornerTolerance);
    }
    if (handleIndex_ > 0) {
        return true;
    }
    // With 4 pixels a press slightly outside the frame still hits: x 203 beside a right edge at
    // 200. With 0 that press misses.
    const float edgeTolerance = exact ? 0.0f : 4.0f;
    for (int index = 0; index < 4; ++index) {
        if (PointOnSegment(point, Corner(index), Corner((index + 1) % 4), edgeTolerance)) {
            return true;
        }
    }
    return point.x >= region_.left && point.x <= region_.right && point.y >= region_.top &&
           point.y <= region_.bottom;
}

bool CSuperArea::AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) {
    if (!enabled_ || event == nullptr) {
        return false;
    }
    const int state = state_.load();
    // No rectangle exists yet, so a press anywhere is claimed for drawing one, without a hit test.
    if (state == kEmpty) {
        *primary = acceptPriority_;
        *secondary = 4;
        return true;
    }
    if (state != kFinished && state != kSelected) {
        return false;
    }
    // The hit test belongs to this step, so it has to run before OnLButtonDown. A miss is claimed
    // as well, with 3 instead of 5, and OnLButtonDown then clears the selection.
    const bool hit = HitTest(PointerOf(*event));
    *primary = acceptPriority_;
    *secondary = hit ? 5 : 3;
    action_ = hit ? 1 : 0;
    return true;
}

// Moves are claimed only during a drag; hovering over a finished region is left to others.
bool CSuperArea::AcceptMouseMove(int, WinEventArgs* event, int* primary, int* secondary) {
    if (!enabled_ || event == nullptr || !IsDragState(state_.load())) {
        return false;
    }
    *primary = acceptPriority_;
    *secondary = 6;
    return true;
}

// Needs no test of enabled_, because Detach leaves the state at kEmpty, which is no drag state.
bool CSuperArea::AcceptLButtonUp(int, WinEventArgs* event, int* primary, int* secondary) {
    if (event == nullptr || !IsDragState(state_.load())) {
        return false;
    }
    *primary = acceptPriority_;
    *secondary = 6;
    return true;
}

int CSuperArea::OnLButtonDown(WinEventArgs* event, int secondary) {
    if (event == nullptr) {
        return 1;
    }
    const wpPoint pointer = PointerOf(*event);
    const int state = state_.load();
    if (state == kEmpty) {
        SetSelectedFlag(true);
        start_ = pointer;
        if (!owner_.empty()) {
            owner_(regionIndex_);
        }
        // A press alone shows nothing: Draw skips this state until the first move turns it into
        // kDrawing.
        state_.store(kDrawPressed);
        return 1;
    }
    if (state != kFinished && state != kSelected) {
        return 1;
    }
    if (secondary == 5) {
        SetSelectedFlag(true);
        // For a move start_ is the last pointer position; for a resize it is the corner that stays
        // fixed. Grabbing corner 1, top right, fixes corner (1 + 2) % 4 = 3, bottom left.
        start_ = handleIndex_ < 0 ? pointer : Corner((handleIndex_ + 2) % 4);
        if (!owner_.empty()) {
            owner_(regionIndex_);
        }
        state_.store(handleIndex_ < 0 ? kMovePressed : kResizePressed);
        return 1;
    }
    // The press missed the region, so only an existing selection is dropped.
    if (state == kSelected) {
        SetSelectedFlag(false);
        state_.store(kFinished);
    }
    return 1;
}

int CSuperArea::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    const wpPoint pointer = PointerOf(*event);
    const wpRect& window = event->windowRect;
    switch (state_.load()) {
        case kDrawPressed:
            SetNodeViewFlag(1);
            // The state changes before Publish, since Draw refuses kDrawPressed and would skip the
            // first rectangle. Until the release the rectangle is only published, in drag order;
            // region_ is not touched.
            state_.store(kDrawing);
            Publish(window, wpRect{start_.x, start_.y, pointer.x, pointer.y});
            break;
        case kDrawing:
            Publish(window, wpRect{start_.x, start_.y, pointer.x, pointer.y});
            break;
        case kMovePressed:
            SetNodeViewFlag(1);
            state_.store(kMoving);
            MoveTo(pointer, window);
            break;
        case kMoving:
            MoveTo(pointer, window);
            break;
        case kResizePressed:
            SetNodeViewFlag(1);
            state_.store(kResizing);
            ResizeTo(pointer, window);
            break;
        case kResizing:
            ResizeTo(pointer, window);
            break;
        default:
            break;
    }
    return 1;
}

int CSuperArea::OnLButtonUp(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    const wpPoint pointer = PointerOf(*event);
    const wpRect& window = event->windowRect;
    const int state = state_.load();
    if (state == kDrawPressed || state == kDrawing) {
        SetNodeViewFlag(0);
        // A release exactly where the press was draws nothing and returns to kEmpty, so the next
        // press starts afresh. This also drops a drag that came back to its start.
        if (pointer.x == start_.x && pointer.y == start_.y) {
            state_.store(kEmpty);
            return 1;
        }
        region_ = ClampedToWindow(Ordered(start_, pointer), window);
        // Remembers the window size that region_ belongs to; OnWindowRegionChanged scales from it.
        nodeRect_ = window;
        state_.store(kSelected);
        PublishRegion();
        ReportRegion(window);
        return 1;
    }
    // The last move has already updated region_, so the release position is not used. A plain
    // click on the region also ends here, selecting it and reporting its unchanged place.
    if (state >= kMovePressed) {
        SetNodeViewFlag(0);
        nodeRect_ = window;
        state_.store(kSelected);
        PublishRegion();
        ReportRegion(window);
    }
    return 1;
}

bool CSuperArea::OnEventTaken(Foundation::IWinEventHandler* taker, WinEventArgs* event, int, int secondary) {
    if (taker == this || event == nullptr || event->kind != kLeftPress) {
        return false;
    }
    const int state = state_.load();
    // When another handler takes a left press with a claim of 4 to 6, the values this class uses
    // for drawing, hitting and dragging, this region gives up its selection. A miss, 3, leaves it
    // alone.
    if ((state == kFinished || state == kSelected) && secondary >= 4 && secondary <= 6) {
        SetSelectedFlag(false);
        state_.store(kFinished);
    }
    return false;
}

void CSuperArea::MoveTo(const wpPoint& pointer, const wpRect& window) {
    const float width = region_.right - region_.left;
    const float height = region_.bottom - region_.top;
    // A region without positive size has nothing to move.
    if (width <= 0 || height <= 0) {
        return;
    }
    float left = region_.left + pointer.x - start_.x;
    float top = region_.top + pointer.y - start_.y;
    // The far edges are limited first and the near ones last, so a region larger than the window
    // ends up at 0. A region 200 wide pushed to left 800 in a window 960 wide stops at 760.
    if (left + width > RectWidth(window)) {
        left = RectWidth(window) - width;
    }
    if (top + height > RectHeight(window)) {
        top = RectHeight(window) - height;
    }
    left = std::max(left, 0.0f);
    top = std::max(top, 0.0f);
    region_ = wpRect{left, top, left + width, top + height};
    Publish(window, region_);
    // Each step adds only the movement since the previous one. Since start_ follows the pointer
    // even while the region is held at a border, the region moves back as soon as the pointer
    // turns round.
    start_ = pointer;
}

void CSuperArea::ResizeTo(const wpPoint& pointer, const wpRect& window) {
    // Sorting lets the pointer cross the fixed corner, which flips the rectangle to the other
    // side.
    const wpRect rect = ClampedToWindow(Ordered(start_, pointer), window);
    // Too small a result is ignored and the last good rectangle stays. With the fixed corner at
    // (300,300), a pointer at (302,250) would leave a width of 2.
    if (RectWidth(rect) < kMinResize || RectHeight(rect) < kMinResize) {
        return;
    }
    region_ = rect;
    Publish(window, region_);
}

void CSuperArea::OnWindowRegionChanged(int nodeIndex, const wpRect& rect) {
    if (nodeIndex != nodeIndex_) {
        return;
    }
    const float oldWidth = RectWidth(nodeRect_);
    const float oldHeight = RectHeight(nodeRect_);
    const float newWidth = RectWidth(rect);
    const float newHeight = RectHeight(rect);
    // nodeRect_ is empty until a region has been drawn or set, and then there is no size to scale
    // from.
    if (oldWidth <= 0 || oldHeight <= 0 || newWidth <= 0 || newHeight <= 0) {
        return;
    }
    // An unchanged size needs no scaling. For a window of 10 pixels or less the old nodeRect_ is
    // kept, so the region is later scaled from the last useful size without losing its
    // proportions.
    if ((oldWidth == newWidth && oldHeight == newHeight) || newWidth <= 10 || newHeight <= 10) {
        return;
    }
    // Each axis scales on its own: going from 960 to 480 wide gives 0.5 and moves a left edge at
    // 100 to 50.
    const float sx = newWidth / oldWidth;
    const float sy = newHeight / oldHeight;
    region_ = wpRect{region_.left * sx, region_.top * sy, region_.right * sx, region_.bottom * sy};
    nodeRect_ = wpRect{0, 0, newWidth, newHeight};
    PublishRegion();
}

void CSuperArea::OnZoomChanged(int nodeIndex, wpRect zoom) {
    if (nodeIndex != nodeIndex_ || SameRect(zoom, zoom_)) {
        return;
    }
    wpPoint first{region_.left, region_.top};
    wpPoint second{region_.right, region_.bottom};
    if (IsZoomed()) {
        first = ViewToPicture(first);
        second = ViewToPicture(second);
    }
    // Both conversions read zoom_, so the order matters: the region goes to picture pixels under
    // the old zoom, then the new zoom is stored, then it goes back to view pixels. The region thus
    // stays on the same part of the picture.
    zoom_ = zoom;
    if (IsZoomed()) {
        first = PictureToView(first);
        second = PictureToView(second);
    }
    region_ = wpRect{first.x, first.y, second.x, second.y};
    PublishRegion();
}

bool CSuperArea::Draw(int nodeIndex, long, HDC dc) {
    if (!display_ || display_->GetWindowRenderer.empty()) {
        return false;
    }
    Panekit::IWindowRender* render = display_->GetWindowRenderer(nodeIndex, dc);
    const int state = state_.load();
    if (render == nullptr || state <= kDrawPressed) {
        return false;
    }
    DrawRecord record{};
    if (!ring_.Take(record)) {
        return false;
    }
    Style style;
    {
        std::lock_guard<std::mutex> lock(styleMutex_);
        // The style is copied so that drawing runs without the lock and the setters need not wait
        // for it.
        style = style_;
    }
    const wpRect& clip = record.window;
    const float l = record.region.left;
    const float t = record.region.top;
    const float r = record.region.right;
    const float b = record.region.bottom;
    if (style.filled) {
        render->FillRectangle(dc, &clip, Panekit::wpPoint{l, t}, Panekit::wpPoint{r, b}, kFillColour);
        // The frame lies one pixel outside the filled area.
        render->DrawRectangle(dc, &clip, Panekit::wpPoint{l - 1, t - 1}, Panekit::wpPoint{r + 1, b + 1}, 0,
                              static_cast<float>(frameWidth_), kFrameColour);
    } else {
        render->DrawRectangle(dc, &clip, Panekit::wpPoint{l, t}, Panekit::wpPoint{r, b}, 0, 2.0f,
                              kFrameColour);
        Panekit::wpPen pen{};
        pen.red = kFrameColour.red;
        pen.green = kFrameColour.green;
        pen.blue = kFrameColour.blue;
        pen.alpha = kFrameColour.alpha;
        const int boxHeight = std::abs(static_cast<int>(b - std::abs(static_cast<int>(t))));
        // Text takes three fifths of the box height, at most 20: a box 30 high gives 18, one 50
        // high gives 20 instead of 30.
        pen.size = static_cast<float>(std::min(20, 3 * boxHeight / 5));
        render->DrawTextInBox(dc, &clip, Panekit::wpPoint{l, t}, Panekit::wpPoint{r, b}, &pen,
                              style.label.c_str(), 1, 0, 1);
    }
    // The selected flag is already set by the press that starts a drawing, so the state test keeps
    // the handles away until the rectangle is finished.
    if (style.resizable && style.selected && state >= kFinished) {
        const int clipWidth = static_cast<int>(RectWidth(clip));
        const int clipHeight = static_cast<int>(RectHeight(clip));
        const wpPoint corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
        for (const wpPoint& corner : corners) {
            const int x = static_cast<int>(corner.x);
            const int y = static_cast<int>(corner.y);
            // Each handle reaches 3 pixels to both sides of its corner and is cut at the window's
            // border: a corner at x 1 gives 0 to 4.
            render->FillRectangle(dc, &clip,
                                  Panekit::wpPoint{static_cast<float>(std::max(x - 3, 0)),
                                                   static_cast<float>(std::max(y - 3, 0))},
                                  Panekit::wpPoint{static_cast<float>(std::min(x + 3, clipWidth)),
                                                   static_cast<float>(std::min(y + 3, clipHeight))},
                                  kHandleColour);
        }
    }
    return true;
}

}  // namespace Avcore
