/*
 * Runs the magnifier as a state machine. BeginEnlargeShape leaves Inactive; from then on the
 * Accept methods decide by state which mouse events the mode takes, and the On methods turn the
 * pointer into a grid position, move the state on and ask ApplyRegion for a new view.
 * DrawBandAndMarker paints from what they leave behind: the latest band in the ring, region_,
 * point_ and the shape settings. Attach joins the window and the player, and DetachMode ends the
 * object's life.
 */
#include "media/overlays/CEnlargeMode.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "media/core/WinEventKey.h"
#include "media/overlays/CEnlargeModeDestructor.h"
#include "media/overlays/ClampPointToRect.h"

namespace Avcore {

namespace {

constexpr wpRect kWholeGrid{0, 0, CEnlargeMode::kGrid, CEnlargeMode::kGrid};
constexpr double kGridArea = 67092480.0;  // 8191 * 8191
// The smallest share of the grid the wheel zooms to, and half of what one wheel event normally
// changes.
constexpr float kWheelStep = 0.005f;

void DrawCross(Panekit::IWindowRender& render, HDC dc, const wpPoint& p, const wpRect&, int radius, int bold,
               const Panekit::wpColor& color) {
    render.DrawPointMark(dc, Panekit::wpPoint{p.x, p.y}, radius, static_cast<float>(bold), color, 0);
}

// The point is the centre and the radius half the side: a radius of 5 at (100, 100) gives 95 to
// 105.
void DrawRect(Panekit::IWindowRender& render, HDC dc, const wpPoint& p, const wpRect& clip, int radius, int bold,
              const Panekit::wpColor& color) {
    const float r = static_cast<float>(radius);
    render.DrawRectangle(dc, &clip, Panekit::wpPoint{p.x - r, p.y - r}, Panekit::wpPoint{p.x + r, p.y + r}, 0,
                         static_cast<float>(bold), color);
}

void DrawSpot(Panekit::IWindowRender& render, HDC dc, const wpPoint& p, const wpRect&, int radius, int bold,
              const Panekit::wpColor& color) {
    const float r = static_cast<float>(radius);
    render.DrawBox(dc, p.x - r, p.y - r, p.x + r, p.y + r, static_cast<float>(bold), color);
}

// Fills in the two numbers an Accept method gives back, whether or not it then takes the event; a
// null pointer is skipped.
void Bid(int* primary, int primaryValue, int* secondary) {
    if (primary != nullptr) {
        *primary = primaryValue;
    }
    if (secondary != nullptr) {
        *secondary = 6;
    }
}

bool Contains(const wpRect& rect, const wpPoint& point) {
    return PointInRect(rect, point);
}

// Cuts towards zero, so -0.7 becomes 0 and not -1.
float Whole(double value) {
    return static_cast<float>(std::trunc(value));
}

}  // namespace

// Only looks up interfaces and drawers. Joining the signals is left to Attach, because a callback
// could otherwise reach an object whose derived part is not built yet.
CEnlargeMode::CEnlargeMode(const ComponentContext* context, int nodeIndex) : nodeIndex_(nodeIndex) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    shapes_["cross"] = &DrawCross;
    shapes_["rect"] = &DrawRect;
    shapes_["spot"] = &DrawSpot;
}

// Made anew for each use; connecting and disconnecting must name the same object and method to
// mean the same connection.
Partsdeck::IPlayerMgrSet::DrawHandler CEnlargeMode::DrawHandler() {
    return Partsdeck::IPlayerMgrSet::DrawHandler(this, &CEnlargeMode::DrawEnlarged);
}

Partsdeck::IPlayerMgrSet::StatusHandler CEnlargeMode::StatusHandler() {
    return Partsdeck::IPlayerMgrSet::StatusHandler(this, &CEnlargeMode::OnModePlayerStatus);
}

// player_ is fixed here, and status reports are later matched against it. With no active player
// only the window's events are joined.
void CEnlargeMode::Attach() {
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    player_ = ActivePlayer();
    if (player_ != 0 && players_) {
        if (!players_->ConnectDraw.empty()) {
            connected_ = players_->ConnectDraw(player_, DrawHandler(), new CEnlargeModeDestructor(this));
        }
        if (!players_->ConnectPlayerStatus.empty()) {
            players_->ConnectPlayerStatus(player_, StatusHandler());
        }
    }
}

// The mode no longer exists when this returns, so neither the caller nor a method of the mode that
// called it may touch a member afterwards. Window and status handlers go first, while the object
// is still whole.
bool CEnlargeMode::DetachMode() {
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    if (players_ && !players_->DisconnectPlayerStatus.empty()) {
        players_->DisconnectPlayerStatus(player_, StatusHandler());
    }
    // Copied and cleared beforehand, because the disconnect below may delete this object and no
    // member can be used after that.
    const bool owned = connected_;
    connected_ = false;
    if (owned && players_ && !players_->DisconnectDraw.empty() && players_->DisconnectDraw(player_, DrawHandler())) {
        return true;  // the connection's owner destroyed the mode
    }
    // No draw connection owns the mode: it ends here rather than being lost.
    delete this;
    return true;
}

bool CEnlargeMode::OnModePlayerStatus(int nodeIndex, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                      Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (nodeIndex != nodeIndex_ || playerId != player_) {
        return false;
    }
    if (status == Partsdeck::IPlayerMgrSet::PlayerClosed) {
        // Told first, while the pointer is still valid, so that a holder such as
        // CEnlargePointOPCtrl's record can drop it before the mode is destroyed.
        if (!closed_.empty()) {
            closed_(this);
        }
        DetachMode();
    }
    return true;
}

// 0 stands for no player, which is what Attach tests for.
int CEnlargeMode::ActivePlayer() {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(nodeIndex_) : 0;
}

Panekit::IWindowRender* CEnlargeMode::RenderOf(HDC dc) {
    return display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(nodeIndex_, dc) : nullptr;
}

wpRect CEnlargeMode::ScreenRect() {
    return display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(nodeIndex_)
                                                               : wpRect{0, 0, 0, 0};
}

// Changes only what is shown; region_ keeps its old value until the caller runs ResetMode.
bool CEnlargeMode::ApplyWholeGrid() {
    return ApplyRegion(0, 0, kGrid, kGrid, 8191, 8191, true);
}

// Takes the box as given: CEnlargePointOPCtrl checks order and range before calling. It is
// compared with the next left press.
bool CEnlargeMode::SetOperationRegion(float left, float top, float right, float bottom) {
    operationRegion_ = wpRect{left, top, right, bottom};
    return true;
}

bool CEnlargeMode::SetEnlargeMouseOpt(bool select, bool scroll, bool drag) {
    select_ = select;
    scroll_ = scroll;
    drag_ = drag;
    return true;
}

// An unknown shape changes nothing. With a param that does not parse the new drawer is kept, but
// the state stays as it was. Settings missing from param keep their earlier values.
bool CEnlargeMode::BeginEnlargeShape(const char* shape, const char* param) {
    auto found = shapes_.find(shape == nullptr ? "" : shape);
    if (found == shapes_.end()) {
        return false;
    }
    shapeDrawer_ = found->second;
    Json::Value settings;
    if (!Foundation::ParseJson(param == nullptr ? "" : param, settings)) {
        return false;
    }
    if (settings.isObject()) {
        const Json::Value& color = settings["color"];
        if (color.isArray()) {
            float* parts[] = {&shapeColor_.red, &shapeColor_.green, &shapeColor_.blue, &shapeColor_.alpha};
            // A missing or non-integer entry leaves that part alone: [0, 255] on the initial red
            // 255, 0, 0 gives 0, 255, 0 with alpha unchanged.
            for (Json::ArrayIndex i = 0; i < 4; ++i) {
                if (color[i].isInt()) {
                    *parts[i] = static_cast<float>(color[i].asInt());
                }
            }
        }
        // A page may ask for any width; markers and the band are drawn 1 to 64 pixels wide.
        if (settings["bold"].isInt()) {
            bold_ = std::clamp(settings["bold"].asInt(), 1, kMostBold);
        }
        // Not limited here, since DrawBandAndMarker scales the radius first and limits the result.
        if (settings["radius"].isInt()) {
            radius_ = settings["radius"].asInt();
        }
        if (settings["coordinate"].isString()) {
            coordinate_ = settings["coordinate"].asString();
        }
    }
    // With selecting on, the user first drags a band; otherwise the first click already picks a
    // point.
    state_ = select_ ? WaitingForBand : PickingPoints;
    return true;
}

bool CEnlargeMode::EndEnlargeShape() {
    // Depends on the numeric order of State: the values above BandPressed are those in which a
    // changed view may have to be undone.
    if (state_ > BandPressed) {
        ApplyWholeGrid();
    }
    ResetMode();
    return true;
}

// The -1 point hides the marker, as DrawBandAndMarker skips negative positions. Shape, colour and
// sizes survive. The state ends as Inactive, so a caller that wants to go on must set it
// afterwards.
void CEnlargeMode::ResetMode() {
    state_ = Inactive;
    lastWheel_ = press_ = panAnchor_ = wpPoint{0, 0};
    region_ = kWholeGrid;
    point_ = wpPoint{-1, -1};
}

// Clamping comes first, so a drag that leaves the window counts as being on its edge.
wpPoint CEnlargeMode::GridPointOf(const WinEventArgs& event) const {
    const wpPoint pointer = ClampPointToRect(wpPoint{static_cast<float>(event.x), static_cast<float>(event.y)},
                                             event.windowRect);
    const GridPoint g = PointToGrid(pointer, static_cast<int>(RectWidth(event.windowRect)),
                                    static_cast<int>(RectHeight(event.windowRect)));
    return wpPoint{static_cast<float>(g.x), static_cast<float>(g.y)};
}

wpPoint CEnlargeMode::PickedPoint(const wpPoint& grid) const {
    return MapPointBetweenRects(grid, kWholeGrid, region_);
}

void CEnlargeMode::ReportPoint() {
    Json::Value params;
    // The page uses its own node index, so the window's number is translated back; -1 if that
    // cannot be done.
    params["nodeIndex"] =
        display_ && !display_->GetNodeIndexOfWindow.empty() ? display_->GetNodeIndexOfWindow(nodeIndex_) : -1;
    params["point"] = Json::Value(Json::arrayValue);
    params["point"].append(static_cast<double>(point_.x));
    params["point"].append(static_cast<double>(point_.y));
    // Page event "EnlargePoint" {nodeIndex, point}: a point picked in the enlarged picture, [x, y] on the 8192 grid of the whole picture.
    Foundation::FirePageEvent(&context_, "EnlargePoint", params);
}

bool CEnlargeMode::AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) {
    Bid(primary, 4, secondary);
    if (state_ == Inactive || event == nullptr) {
        return false;
    }
    const wpPoint pointer = ClampPointToRect(wpPoint{static_cast<float>(event->x), static_cast<float>(event->y)},
                                             event->windowRect);
    const wpRect window{0, 0, RectWidth(event->windowRect), RectHeight(event->windowRect)};
    // The allowed box lies on the whole picture's grid, so the pointer goes through the current
    // region first: in a window 800 wide showing 2000 to 4000, x = 400 is tested as 3000.
    if (!Contains(operationRegion_, MapPointBetweenRects(pointer, window, region_))) {
        // Page event "OptInvalidRegion": a click outside the region where points may be picked.
        Foundation::FirePageEvent(&context_, "OptInvalidRegion", Json::Value());
        return false;
    }
    return true;
}

bool CEnlargeMode::AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) {
    Bid(primary, 4, secondary);
    return state_ != Inactive;
}

bool CEnlargeMode::AcceptRButtonDown(int, WinEventArgs*, int* primary, int* secondary) {
    Bid(primary, 3, secondary);
    return state_ != Inactive;
}

// WaitingForBand and Enlarged are left out: no press is being followed there, and OnMouseMove
// would do nothing.
bool CEnlargeMode::AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) {
    Bid(primary, 4, secondary);
    return state_ == BandPressed || state_ == BandDragging || state_ == PickingPoints ||
           state_ == EnlargedPressed || state_ == Panning;
}

// Unlike the other Accept methods, this leaves both numbers untouched.
bool CEnlargeMode::AcceptMouseWheel(int, WinEventArgs*, int*, int*) {
    return state_ != Inactive && scroll_;
}

int CEnlargeMode::OnLButtonDown(WinEventArgs* event, int) {
    const wpPoint g = GridPointOf(*event);
    switch (state_) {
        case WaitingForBand:
            press_ = g;
            state_ = BandPressed;
            break;
        case Enlarged:
            // One press serves two purposes: it picks and reports a point at once, and it is the
            // anchor in case a pan follows.
            panAnchor_ = g;
            point_ = PickedPoint(g);
            state_ = EnlargedPressed;
            ReportPoint();
            break;
        case PickingPoints:
            point_ = PickedPoint(g);
            // From here on clicks take the Enlarged branch, so they pick further points and can
            // also start a pan.
            state_ = Enlarged;
            ReportPoint();
            break;
        default:
            break;
    }
    return 1;
}

int CEnlargeMode::OnMouseMove(WinEventArgs* event, int) {
    const wpPoint g = GridPointOf(*event);
    switch (state_) {
        case BandPressed:
            // The first move only marks the press as a drag; the band is put in the ring from the
            // second move on.
            state_ = BandDragging;
            break;
        case BandDragging: {
            wpRect band{0, 0, 0, 0};
            RectFromCorners(g, press_, kWholeGrid, band);
            bandRing_.Put(ShownRect{band, 1});
            break;
        }
        case EnlargedPressed:
            state_ = Panning;
            break;
        case Panning: {
            // Pointer travel is scaled to the region, so the picture keeps pace with the pointer:
            // with a region half the grid wide, 100 units of travel move it by 50. The cut to int
            // can give 0; the anchor then stays, so slow moves add up instead of being lost.
            const int dx = static_cast<int>((g.x - panAnchor_.x) * RectWidth(region_) / kGrid);
            const int dy = static_cast<int>((g.y - panAnchor_.y) * RectHeight(region_) / kGrid);
            if (dx != 0 || dy != 0) {
                const wpRect moved = OffsetRegionInGrid(region_, dx, dy);
                // Region and anchor advance only when the view was really changed; after a refusal
                // the next move is measured from the old anchor.
                if (ApplyRegion(moved.left, moved.top, moved.right, moved.bottom, 8191, 8191, true)) {
                    region_ = moved;
                    panAnchor_ = g;
                }
            }
            break;
        }
        default:
            break;
    }
    return 1;
}

int CEnlargeMode::OnLButtonUp(WinEventArgs* event, int) {
    const wpPoint g = GridPointOf(*event);
    if (state_ == BandDragging) {
        RectFromCorners(g, press_, kWholeGrid, region_);
        // The 0 takes the band off the window, whether or not the region can be shown.
        bandRing_.Put(ShownRect{region_, 0});
        state_ = ApplyRegion(region_.left, region_.top, region_.right, region_.bottom, 8191, 8191, true)
                     ? Enlarged
                     : WaitingForBand;
    } else if (state_ == EnlargedPressed || state_ == Panning) {
        state_ = Enlarged;
    }
    return 1;
}

// Returns to the starting view but, unlike EndEnlargeShape, stays active. The state is set last
// because ResetMode makes it Inactive.
int CEnlargeMode::OnRButtonDown(WinEventArgs*, int) {
    if (state_ > BandPressed) {
        ApplyWholeGrid();
        ResetMode();
        state_ = select_ ? WaitingForBand : PickingPoints;
    }
    return 1;
}

// Works out a new region from the present one, as a share k of the grid. k comes from the
// horizontal ratio and is used for both directions, so a band of another shape becomes equally
// large both ways on the grid at the first zoom.
int CEnlargeMode::OnMouseWheel(WinEventArgs* event, int) {
    const wpPoint g = GridPointOf(*event);
    wpRect r = region_;
    // A region without a right or bottom edge is taken to reach the end of the grid.
    if (r.right == 0 || r.bottom == 0) {
        r.right = r.bottom = kGrid;
    }
    zoomRatios_ = wpPoint{RectWidth(r) / kGrid, RectHeight(r) / kGrid};
    r.left = r.left < 0 ? 0 : r.left;
    r.top = r.top < 0 ? 0 : r.top;
    r.right = std::min(r.right, kGrid);
    r.bottom = std::min(r.bottom, kGrid);
    const float a = Whole(r.right - r.left);
    const float b = Whole(r.bottom - r.top);
    if (a <= 0 || b <= 0) {
        return 1;
    }
    // While the pointer rests, the focus from the previous event is kept, so repeated zooming in
    // holds the same picture point and cutting to whole numbers does not make it drift.
    if (g.x != lastWheel_.x || g.y != lastWheel_.y) {
        wheelFocus_ = wpPoint{Whole(r.left + g.x * a / kGrid), Whole(r.top + g.y * b / kGrid)};
    }
    float k = 1;
    if (event->wheelDelta > 0) {
        if (!(zoomRatios_.x > kWheelStep && zoomRatios_.y > kWheelStep)) {
            return 1;
        }
        // Two steps down, stopping at the smallest: ratio 1 goes to 0.995 and then k = 0.99, while
        // 0.012 goes to 0.007 and then k = 0.005.
        const float kk = zoomRatios_.x >= 2 * kWheelStep ? zoomRatios_.x - kWheelStep : kWheelStep;
        k = kk < 2 * kWheelStep ? kWheelStep : kk - kWheelStep;
        // Keeps the focus under the pointer: from the whole grid with g.x = 4000 and k = 0.99,
        // left is 4000 - 3960 = 40, and 4000 still lies at the pointer's share of the view.
        r.left = wheelFocus_.x - k * g.x;
        r.top = wheelFocus_.y - k * g.y;
    } else {
        // Two steps up, ending at 1. Left becomes focus * (1 - k), which keeps a focus inside the
        // grid from pushing the region out: focus 4000 with k = 0.5 gives 2000 to 6095.5, and k =
        // 1 gives the whole grid.
        const float kk = zoomRatios_.x < 1 ? zoomRatios_.x + kWheelStep : 1;
        k = kk < 1 ? kk + kWheelStep : 1;
        wheelFocus_ = wpPoint{Whole(g.x * a / kGrid) + r.left, Whole(g.y * b / kGrid) + r.top};
        r.left = wheelFocus_.x - k * wheelFocus_.x;
        r.top = wheelFocus_.y - k * wheelFocus_.y;
    }
    r.right = r.left + k * kGrid;
    r.bottom = r.top + k * kGrid;
    lastWheel_ = g;
    // A refused region is dropped, so region_ keeps describing what is shown.
    if (ApplyRegion(r.left, r.top, r.right, r.bottom, 8191, 8191, true)) {
        region_ = r;
    }
    return 1;
}

// Expects a region no larger than the grid. Moving 100..1100 by dx = 300 gives -200..800, which is
// pushed back to 0..1000.
wpRect CEnlargeMode::OffsetRegionInGrid(const wpRect& region, int dx, int dy) {
    const float width = region.right - region.left;
    const float height = region.bottom - region.top;
    wpRect moved{region.left - dx, region.top - dy, region.right - dx, region.bottom - dy};
    if (moved.left < 0) {
        moved.left = 0;
        moved.right = width;
    }
    if (moved.right > kGrid) {
        moved.right = kGrid;
        moved.left = kGrid - width;
    }
    if (moved.top < 0) {
        moved.top = 0;
        moved.bottom = height;
    }
    if (moved.bottom > kGrid) {
        moved.bottom = kGrid;
        moved.top = kGrid - height;
    }
    return moved;
}

bool CEnlargeMode::DrawBandAndMarker(Panekit::IWindowRender& render, HDC dc, const wpRect& clip) {
    const int width = static_cast<int>(RectWidth(clip));
    const int height = static_cast<int>(RectHeight(clip));
    ShownRect band{};
    // An entry with show 0, as put when the button is released, means there is no band to draw.
    if (bandRing_.Take(band) && band.show != 0) {
        const wpPoint a = ScalePointRounded(wpPoint{band.rect.left, band.rect.top}, width, height, 8191, 8191);
        const wpPoint b = ScalePointRounded(wpPoint{band.rect.right, band.rect.bottom}, width, height, 8191, 8191);
        render.DrawRectangle(dc, &clip, Panekit::wpPoint{a.x, a.y}, Panekit::wpPoint{b.x, b.y}, 0,
                             static_cast<float>(bold_), shapeColor_);
    }
    const wpRect region = region_;
    const wpPoint point = point_;
    // Having no marker to draw is a normal result, not a failure.
    if (point.x < 0 || point.y < 0 || !Contains(region, point) || shapeDrawer_ == nullptr) {
        return true;
    }
    const int regionWidth = static_cast<int>(RectWidth(region));
    const int regionHeight = static_cast<int>(RectHeight(region));
    // The point is measured from the region's corner and stretched to the window: 3000 in a region
    // 2000 to 4000 is 1000 of 2000, hence 400 in a window 800 wide.
    const wpPoint q = ScalePointRounded(wpPoint{point.x - region.left, point.y - region.top}, width, height,
                                        regionWidth, regionHeight);
    double r = radius_;
    // With "video" the radius is used unscaled; any other value scales it by the zoom.
    if (coordinate_ != "video") {
        int pw = 0;
        int ph = 0;
        if (!MarkerPictureSize(pw, ph)) {
            return false;
        }
        // The picture pixels inside the region. Half the grid each way on a 1920 x 1080 picture is
        // a quarter, 518400; in a window of 800 x 600 a radius of 5 then becomes 480000 / 518400 *
        // 5, about 4.6, and is drawn as 4.
        const double shown = std::trunc(static_cast<double>(RectWidth(region)) * RectHeight(region)) / kGridArea *
                             pw * ph;
        r = shown > 0 ? std::trunc(static_cast<double>(width) * height) / shown * radius_ : radius_;
    }
    // The marker is held to the view: its radius, after the zoom's scaling, from 1 to the view's
    // larger side.
    r = std::clamp(std::isnan(r) ? 1.0 : r, 1.0, std::max(1.0, static_cast<double>(std::max(width, height))));
    // The limits above must come before this cast, as a double outside the range of int has no
    // defined conversion.
    shapeDrawer_(render, dc, q, clip, static_cast<int>(r), bold_, shapeColor_);
    return true;
}

}  // namespace Avcore
