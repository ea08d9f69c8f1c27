/*
 * Keeps a rectangle in grid units from 0 to 8191 while the window and the picture are measured in
 * pixels. Pointer events are copied, converted by GridEvent and passed on to the CTwoPtShape
 * handlers, so the inherited handling works in grid units. FinishDrawing turns the anchor and the
 * last point into four corners, and Draw converts corners 0 and 2 back to pixels from a snapshot.
 * The methods share points_, which must hold exactly four corners once the box is finished, and
 * drawState_, whose videoRect sets the scale and whose editState tells a waiting box (1) from a
 * finished one (8 or 9).
 */
#include "rules/shapes/CBigSmallRectangle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/JsonText.h"
#include "interfaces/WindowViewRects.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr int kOnBox = 5;
// Counted in grid units, not pixels: a peer 1000 wide forces a width of at least 1010.
constexpr int kPeerMargin = 10;
constexpr float kHandleHalfSize = 3;
constexpr float kHandleThickness = 2;

// Initialising this constant is what registers the type name, so it looks unused but must stay.
[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("BigSmallRectangle", &CreateShapeOf<CBigSmallRectangle>);

Panekit::wpPoint ToPane(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

// Lenient by design of the test: a missing entry, a text or a fraction such as 10.5 reads as 0
// instead of making Init fail.
int IntOf(const Json::Value& pair, Json::ArrayIndex index) {
    return pair.isArray() && pair.size() > index && pair[index].isInt() ? pair[index].asInt() : 0;
}

}  // namespace

CBigSmallRectangle::CBigSmallRectangle(int nodeIndex, int playerID, const ComponentContext* context)
    : CRectangleShape(nodeIndex, playerID, context) {}

void CBigSmallRectangle::WindowSize(int& width, int& height) const {
    width = static_cast<int>(RectWidth(drawState_.videoRect));
    height = static_cast<int>(RectHeight(drawState_.videoRect));
    // Before the window reports a rectangle the grid stands in for it: no division by zero.
    if (width <= 0 || height <= 0) {
        // Both sides are replaced even if only one is unusable. One pixel then counts as one grid
        // unit, so ToGrid returns whole positions up to 8191 unchanged.
        width = kGridMax;
        height = kGridMax;
    }
}

// Scales each axis by itself and rounds to a whole grid unit: x 960 in a window 1920 wide gives
// 960 * 8191 / 1920 + 0.5 = 4096. Only the upper end is limited here; a position left of or above
// the window stays negative.
wpPoint CBigSmallRectangle::ToGrid(wpPoint point) const {
    int width = 0;
    int height = 0;
    WindowSize(width, height);
    const auto axis = [](float value, int size) {
        return static_cast<float>(std::min(kGridMax, static_cast<int>(value * kGridMax / size + 0.5f)));
    };
    return wpPoint{axis(point.x, width), axis(point.y, height)};
}

// Works on a copy, so the caller's event keeps its window pixels. The bounds must change together
// with the position, since a grid position held against a pixel rectangle would be limited at the
// wrong place.
WinEventArgs CBigSmallRectangle::GridEvent(const WinEventArgs& event) const {
    WinEventArgs grid = event;
    const wpPoint point = ToGrid(PointOf(event));
    grid.x = static_cast<decltype(grid.x)>(point.x);
    grid.y = static_cast<decltype(grid.y)>(point.y);
    grid.windowRect = gridRect_;
    return grid;
}

// --- IRulepen ---

bool CBigSmallRectangle::Init(const char* markedName, const char* data, const char* /*param*/) {
    markedName_ = markedName != nullptr ? markedName : "";
    // Without data the box waits for the user: state 1 has no corners yet and Draw shows nothing
    // for it.
    if (data == nullptr || *data == '\0') {
        lastOperation_ = 0;
        ShowTip(Translate("com.PleaseDrawShapeTip"));
        drawState_.editState = 1;
        Refresh();
        return true;
    }
    Json::Value root;
    // Malformed data leaves state 0 and returns false before points_ is touched. The two entries
    // of the array are checked one by one in IntOf, not here.
    if (!Foundation::ParseJson(data, root) || !root.isObject() || !root["Rectangle"].isArray() ||
        root["Rectangle"].size() != 2) {
        lastOperation_ = 0;
        drawState_.editState = 0;
        return false;
    }
    wpRect rect = NodeScreenRect();
    // A node rectangle of 10 pixels or less on a side is taken as not laid out yet; the grid's own
    // size serves until OnVideoRegionChanged brings a usable one.
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    drawState_.videoRect = rect;
    const Json::Value& corners = root["Rectangle"];
    const float x0 = static_cast<float>(IntOf(corners[0], 0));
    const float y0 = static_cast<float>(IntOf(corners[0], 1));
    const float x1 = static_cast<float>(IntOf(corners[1], 0));
    const float y1 = static_cast<float>(IntOf(corners[1], 1));
    // The two given corners become 0 and 2, with the others filled in between, so that 0 and 2 are
    // opposite each other as in FinishDrawing.
    points_ = PointList{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // State 9 rather than 8, because Draw adds the handles only above 8.
    drawState_.editState = 9;
    drawState_.selected = true;
    lastOperation_ = 3;
    Refresh();
    return true;
}

// Reads corners 0 and 2 without a check, so callers must first make sure that points_ holds four.
Json::Value CBigSmallRectangle::CornersJson() const {
    Json::Value corners(Json::arrayValue);
    for (size_t index : {size_t{0}, size_t{2}}) {
        Json::Value pair(Json::arrayValue);
        pair.append(static_cast<int>(points_[index].x));
        pair.append(static_cast<int>(points_[index].y));
        corners.append(pair);
    }
    return corners;
}

// The returned text belongs to configText_ and holds until the next call or the end of the shape.
// An unfinished box gives an empty text, not null.
const char* CBigSmallRectangle::GetConfigData() {
    configText_.clear();
    if (points_.size() != 4) {
        return configText_.c_str();
    }
    Json::Value config(Json::objectValue);
    config[markedName_] = CornersJson();
    configText_ = Foundation::WriteFastJson(config);
    return configText_.c_str();
}

void CBigSmallRectangle::NotifyState(int eventType, int preState, int curState, wpRect* /*rect*/) {
    // A callback that returns true has dealt with the event, and nothing is sent.
    if (CallEventCallback(eventType)) {
        return;
    }
    Json::Value params;
    if (eventType == 0 || eventType == 1) {
        params = EventParams(eventType, kShapeType);
    }
    // The corners are grid points already: written as they are, with no conversion to round.
    if (eventType == 0) {
        params["preState"] = preState;
        params["curState"] = curState;
        if (points_.size() == 4) {
            params["data"] = CornersJson();
        }
    }
    // Event types other than 0 and 1 arrive here with params still a JSON null.
    SendVideoAnalyzeConfig(&hostContext_, params);
}

void CBigSmallRectangle::OnVideoRegionChanged(int node, const wpRect& rect) {
    // Signals for other nodes and rectangles too small to use leave the last good scale in place.
    if (node != nodeIndex_ || RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        return;
    }
    // The signal gives the view's place in its parent; outlines are drawn in the view's own pixels.
    drawState_.videoRect = Partsdeck::WindowViewRects::DrawRectOfPlace(rect);
    Refresh();
}

// --- the pointer on the grid ---

bool CBigSmallRectangle::AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) {
    if (event == nullptr) {
        return false;
    }
    // The bid is made on the converted copy, while bid and rank are the caller's own pointers, so
    // the results still reach it.
    WinEventArgs grid = GridEvent(*event);
    const bool accepted = CTwoPtShape::AcceptLButtonDown(kind, &grid, bid, rank);
    // A press on a finished box outranks the plain rectangle's bid: the filter grabs above 3.
    if (accepted && drawState_.shown && enabled_ && (drawState_.editState == 8 || drawState_.editState == 9) &&
        rank != nullptr && *rank > 3) {
        *rank = kOnBox;
    }
    return accepted;
}

bool CBigSmallRectangle::AcceptLButtonUp(int kind, WinEventArgs* event, int* bid, int* rank) {
    if (event == nullptr) {
        return false;
    }
    WinEventArgs grid = GridEvent(*event);
    return CTwoPtShape::AcceptLButtonUp(kind, &grid, bid, rank);
}

bool CBigSmallRectangle::AcceptMouseMove(int kind, WinEventArgs* event, int* bid, int* rank) {
    // A move bids exactly as a release does, including the conversion to the grid.
    return AcceptLButtonUp(kind, event, bid, rank);
}

int CBigSmallRectangle::OnLButtonDown(WinEventArgs* event, int rank) {
    if (event == nullptr) {
        return 0;
    }
    WinEventArgs grid = GridEvent(*event);
    return CTwoPtShape::OnLButtonDown(&grid, rank);
}

int CBigSmallRectangle::OnLButtonUp(WinEventArgs* event, int rank) {
    if (event == nullptr) {
        return 0;
    }
    WinEventArgs grid = GridEvent(*event);
    return CTwoPtShape::OnLButtonUp(&grid, rank);
}

int CBigSmallRectangle::OnMouseMove(WinEventArgs* event, int rank) {
    if (event == nullptr) {
        return 0;
    }
    WinEventArgs grid = GridEvent(*event);
    return CTwoPtShape::OnMouseMove(&grid, rank);
}

bool CBigSmallRectangle::HitTest(wpPoint point, const PointList& points) {
    // The hook may take the hit away by answering 1; any other answer lets the normal test run.
    if (!hooks_.HitTestHook.empty() && hooks_.HitTestHook(this, point) == 1) {
        return false;
    }
    int width = 0;
    int height = 0;
    // WindowSize gives at least 1, which the division below depends on. At a width of 1920 the
    // tolerance is 8191 * 5 / 1920 = 21 grid units, and the width alone sets it for both axes.
    WindowSize(width, height);
    // Five window pixels on the grid.
    const int tolerance = kGridMax * 5 / width;
    // The test changes state: the handle found is kept in drawState_, and a box that may not be
    // adjusted gets -1.
    drawState_.handleIndex = drawState_.canAdjust ? FindNearPointWithin(point, points, tolerance) : -1;
    if (drawState_.handleIndex > 0) {
        return true;
    }
    for (size_t corner = 1; corner < points.size(); ++corner) {
        if (IsNearPoint(point, points[corner])) {
            return true;
        }
    }
    if (IsNearShapeOutline(point, points)) {
        return true;
    }
    // Corner 2 is read here, hence the need for three points. A hit inside the box counts as well
    // as one on its outline.
    return points.size() >= 3 && PointInRect(wpRect{points[0].x, points[0].y, points[2].x, points[2].y}, point);
}

int CBigSmallRectangle::FinishDrawing(wpRect* videoRect, wpPoint anchor, wpPoint point) {
    // An answer of 1 refuses the drawing: the edit state is handed back unchanged and no corners
    // are stored.
    if (!hooks_.DrawVetoHook.empty() && hooks_.DrawVetoHook(this, videoRect, points_, anchor, point) == 1) {
        return drawState_.editState;
    }
    const wpRect bound = videoRect != nullptr ? *videoRect : gridRect_;
    wpRect rect = MakeClampedRect(point, anchor, bound).rect;
    // Without a query the peer is the zero rectangle, and its zero width and height switch off the
    // enlargement below.
    const wpRect peer = peerRectQuery_.empty() ? wpRect{0, 0, 0, 0} : peerRectQuery_();
    // A box drawn after the peer is at least 10 grid units larger, moved back into the grid.
    const float peerWidth = RectWidth(peer);
    if (peerWidth != 0 && peerWidth + kPeerMargin > RectWidth(rect)) {
        // With a peer 1000 wide, a box from 7500 to 7600 gets right = 8510. That is 319 beyond
        // 8191, so the box moves left to 7181..8191 and keeps its width of 1010.
        rect.right = rect.left + peerWidth + kPeerMargin;
        if (rect.right > bound.right) {
            rect.left -= rect.right - bound.right;
            rect.right = bound.right;
        }
    }
    const float peerHeight = RectHeight(peer);
    if (peerHeight != 0 && peerHeight + kPeerMargin > RectHeight(rect)) {
        rect.bottom = rect.top + peerHeight + kPeerMargin;
        if (rect.bottom > bound.bottom) {
            rect.top -= rect.bottom - bound.bottom;
            rect.bottom = bound.bottom;
        }
    }
    rect = MakeClampedRect({rect.left, rect.top}, {rect.right, rect.bottom}, bound).rect;
    // The corners are appended, so points_ must be empty at this point; with more than four points
    // the box would be neither drawn nor written to the configuration.
    points_.insert(points_.end(), {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom},
                                   {rect.left, rect.bottom}});
    return 8;
}

// --- drawing ---

bool CBigSmallRectangle::Draw(int /*node*/, long /*ignored*/, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    // Everything below reads the two snapshots instead of the members, so one drawing uses one
    // consistent set of values.
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr) {
        return false;
    }
    if (!state.shown || state.editState <= 1) {
        return true;
    }
    const PointList& points = snapshot.points;
    const bool finished = state.editState > 7;
    if (finished && points.size() != 4) {
        return true;
    }
    const Color color = finished && !state.selected ? state.unselColor : state.selColor;
    // While the user is still drawing there are no corners, and the anchor and the cursor span the
    // rectangle instead.
    const wpPoint gridFirst = finished ? points[0] : state.anchorPoint;
    wpPoint gridSecond = finished ? points[2] : state.cursorPoint;
    if (!finished && (gridSecond.x < 0 || gridSecond.y < 0)) {
        // A negative cursor position collapses the rectangle to the anchor.
        gridSecond = gridFirst;
    }
    // The same fallback as in WindowSize, repeated because that method reads the live drawState_
    // and not the snapshot.
    int width = static_cast<int>(RectWidth(state.videoRect));
    int height = static_cast<int>(RectHeight(state.videoRect));
    if (width <= 0 || height <= 0) {
        width = kGridMax;
        height = kGridMax;
    }
    const wpPoint first = GridToPixel(gridFirst, width, height, kGridMax, kGridMax);
    const wpPoint second = GridToPixel(gridSecond, width, height, kGridMax, kGridMax);
    renderer->DrawRectangle(dc, &state.videoRect, ToPane(first), ToPane(second), 0,
                            static_cast<float>(state.lineThickness), color);
    if (state.editState > 8 && state.canAdjust) {
        DrawHandles(PointList{first, second}, *renderer, dc, state, color, kHandleHalfSize, kHandleThickness);
    }
    int pictureW = -1;
    int pictureH = -1;
    if (players_ && !players_->GetPictureSize.empty()) {
        players_->GetPictureSize(playerID_, &pictureW, &pictureH);
    }
    // If either size is still -1 the picture size is unknown; the box stays drawn and just the
    // label is left out.
    if (pictureW == -1 || pictureH == -1) {
        return true;
    }
    // The absolute difference allows a drag in either direction. The result is rounded up: 4096
    // grid units on a picture 1920 wide are 960.1 pixels and show as 961, while the full 8191 give
    // exactly 1920.
    const auto pictureShare = [](float from, float to, int picture) {
        return static_cast<int>(std::ceil(std::trunc(std::fabs(to - from)) * picture / kGridMax));
    };
    char text[32];
    std::snprintf(text, sizeof text, "%d * %d", pictureShare(gridFirst.x, gridSecond.x, pictureW),
                  pictureShare(gridFirst.y, gridSecond.y, pictureH));
    // The label's font record is cleared down to its colour: size 0, no face name.
    Panekit::wpPen pen{};
    pen.red = state.selColor.red;
    pen.green = state.selColor.green;
    pen.blue = state.selColor.blue;
    pen.alpha = state.selColor.alpha;
    const wpPoint middle{(first.x + second.x) / 2, (first.y + second.y) / 2};
    renderer->DrawTextAt(dc, ToPane(middle), &pen, text, 0, 1);
    return true;
}

}  // namespace Rulepen
