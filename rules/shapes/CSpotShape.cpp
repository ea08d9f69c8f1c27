/*
 * Implements two circles that keep a centre and a radius: one the user places and drags, one that
 * code places and that carries a name label. The draggable one runs on editState: 1 waits for the
 * first press, 10 is pressed, 11 dragging, 9 at rest and selected, 8 at rest and unselected. Its
 * Accept methods judge a mouse event by that state and answer a rank; the matching On methods then
 * change the state. Centres go from grid to pixels on load and back to the grid for config texts
 * and events.
 */
#include "rules/shapes/CSpotShape.h"

#include "framework/JsonText.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr int kTakeBid = 4;
// OnLButtonDown compares its rank argument with these values, so it and the Accept methods must
// keep using the same constants.
constexpr int kRankPressed = 6;
constexpr int kRankInside = 5;
constexpr int kRankBeside = 3;
constexpr int kReSpotRadius = 6;
constexpr float kReSpotLabelSize = 14;
constexpr float kReSpotLabelPadding = 10;

CRulepen* CreateReSpot(int nodeIndex, int playerID, const ComponentContext* context) {
    auto* shape = new CReSpotShape(nodeIndex, playerID, context);
    // Join runs on the finished object, not inside the constructor, so a virtual call made from
    // then on reaches the overrides of CReSpotShape.
    shape->Join();
    return shape;
}

// Initialising this constant registers both names as the module's statics are set up. Because of
// the &&, "ReSpot" is tried only after "Spot" was registered.
[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("Spot", &CreateShapeOf<CSpotShape>) &&
    ShapeTypeRegistry::Instance().Register("ReSpot", &CreateReSpot);

// Returns true so that it can end an && chain: when an earlier condition fails, bid and rank stay
// untouched.
bool Answer(int* bid, int* rank, int rankValue) {
    if (bid != nullptr) {
        *bid = kTakeBid;
    }
    if (rank != nullptr) {
        *rank = rankValue;
    }
    return true;
}

wpPoint PointOf(const WinEventArgs& event) {
    return wpPoint{static_cast<float>(event.x), static_cast<float>(event.y)};
}

// The centre of "key": [x, y] on the grid in a width x height window; a missing or malformed
// centre reads as (0, 0).
wpPoint ReadCentre(const Json::Value& root, const char* key, int width, int height) {
    wpPoint grid{0, 0};
    // On a const object a missing key reads as a null value and adds nothing, so the array test
    // covers it. Each coordinate is judged alone: [3.5, 20] reads as (0, 20).
    const Json::Value& centre = root[key];
    if (centre.isArray() && centre.size() >= 2) {
        grid.x = centre[0].isInt() ? static_cast<float>(centre[0].asInt()) : 0.0f;
        grid.y = centre[1].isInt() ? static_cast<float>(centre[1].asInt()) : 0.0f;
    }
    return GridToPixel(grid, width, height, kGridMax, kGridMax);
}

// The radius of the data when it is an integer.
void ReadRadius(const Json::Value& root, int& radius) {
    if (root["radius"].isInt()) {
        radius = root["radius"].asInt();
    }
}

// The data {"<key>": [x, y], "radius": r} of a circle in `rect`: 1 without data, 0 when it is no
// JSON object, else 9 with the centre read and the radius taken when it is given.
int LoadCentre(const char* data, const char* key, const wpRect& rect, PointList& points, int& radius) {
    if (data == nullptr || *data == '\0') {
        return 1;
    }
    Json::Value root;
    // Text that parses but is no object, such as [1, 2], is refused here, before points or radius
    // change. The key lookups below rely on an object.
    if (!Foundation::ParseJson(data, root) || !root.isObject()) {
        return 0;
    }
    ReadRadius(root, radius);
    points = {ReadCentre(root, key, static_cast<int>(RectWidth(rect)), static_cast<int>(RectHeight(rect)))};
    return 9;
}

// Needs at least one point, since front() is read unchecked; both callers test for exactly one.
Json::Value CentreConfig(const char* key, const PointList& points, const wpRect& rect) {
    Json::Value config(Json::objectValue);
    config[key] = GridPairJson(points.front(), static_cast<int>(RectWidth(rect)), static_cast<int>(RectHeight(rect)));
    return config;
}

}  // namespace

// --- the spot ---

CSpotShape::CSpotShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CRulepen(nodeIndex, playerID, context) {
    drawState_.lineThickness = 2;
}

int CSpotShape::Load(const char* data) {
    wpRect rect = NodeScreenRect();
    // A window of 10 pixels or less either way is too small to scale into, so a square of the
    // grid's own size stands in, and grid numbers then serve as pixels.
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        rect = wpRect{0, 0, kGridMax, kGridMax};
    }
    drawState_.videoRect = rect;
    return LoadCentre(data, "Spot", rect, points_, radius_);
}

bool CSpotShape::Init(const char* markedName, const char* data, const char*) {
    markedName_ = markedName != nullptr ? markedName : "";
    drawState_.editState = Load(data);
    // State 0 means unusable data and stops before the shape is selected or shown. State 1, no
    // data, goes on, so that an empty shape can wait for its first press.
    if (drawState_.editState == 0) {
        return false;
    }
    drawState_.selected = true;
    drawState_.shown = true;
    Refresh();
    return true;
}

// The returned pointer is into configText_, so it holds only until the next call rewrites that
// text.
const char* CSpotShape::GetConfigData() {
    configText_.clear();
    if (points_.size() == 1) {
        configText_ = Foundation::WriteFastJson(CentreConfig("Spot", points_, drawState_.videoRect));
    }
    return configText_.c_str();
}

void CSpotShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    Json::Value params(Json::objectValue);
    if (eventType == 0 && !points_.empty()) {
        // The point is put on the grid by the size of the event's window when there is one, else
        // by the rectangle stored on load.
        const wpRect& bound = rect != nullptr ? *rect : drawState_.videoRect;
        params = EventParams(eventType, "Spot");
        params["preState"] = preState;
        params["curState"] = curState;
        params["data"] = GridPointsJson(PointList{points_.front()}, static_cast<int>(RectWidth(bound)),
                                        static_cast<int>(RectHeight(bound)));
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

bool CSpotShape::AcceptLButtonDown(int, WinEventArgs* event, int* bid, int* rank) {
    if (event == nullptr || !drawState_.shown) {
        return false;
    }
    const int state = drawState_.editState;
    const bool inside = !points_.empty() &&
                        IsWithinRadius(points_.front(), radius_, static_cast<float>(event->x), static_cast<float>(event->y));
    if (state == 1) {
        return Answer(bid, rank, kRankPressed);
    }
    // Unselected, the circle takes only presses on itself. Selected, it also takes presses beside
    // it, at the lower rank, so that OnLButtonDown gets the chance to deselect it.
    if (state == 8) {
        return inside && Answer(bid, rank, kRankInside);
    }
    if (state == 9) {
        return Answer(bid, rank, inside ? kRankInside : kRankBeside);
    }
    return false;
}

bool CSpotShape::AcceptMouseMove(int, WinEventArgs* event, int* bid, int* rank) {
    const int state = drawState_.editState;
    return event != nullptr && (state == 10 || state == 11) && Answer(bid, rank, kRankPressed);
}

bool CSpotShape::AcceptLButtonUp(int, WinEventArgs* event, int* bid, int* rank) {
    const int state = drawState_.editState;
    // State 9 counts here too: a handled press would have left it for 10 or 8, so this is a
    // release whose press the shape did not handle, and OnLButtonUp then deselects.
    return event != nullptr && (state == 9 || state == 10 || state == 11) && Answer(bid, rank, kRankPressed);
}

int CSpotShape::OnLButtonDown(WinEventArgs* event, int rank) {
    if (event == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const wpPoint point = PointOf(*event);
    switch (drawState_.editState) {
        // The first press sets the centre and goes straight to the pressed state, so the same
        // press can drag the new circle on.
        case 1:
            points_ = {point};
            drawState_.shown = true;
            drawState_.selected = true;
            drawState_.anchorPoint = point;
            drawState_.editState = 10;
            break;
        case 8:
            if (rank == kRankInside) {
                drawState_.selected = true;
                drawState_.anchorPoint = point;
                drawState_.editState = 10;
            }
            break;
        case 9:
            if (rank == kRankBeside) {
                drawState_.selected = false;
                drawState_.editState = 8;
            } else {
                drawState_.anchorPoint = point;
                drawState_.editState = 10;
            }
            break;
        default:
            break;
    }
    Refresh();
    return 1;
}

// The centre moves by the pointer's way, not to the pointer, so a circle gripped off-centre does
// not jump. With the centre at x 50 and the anchor at 53, a pointer at 60 moves the centre to 57.
bool CSpotShape::MoveStep(const wpPoint& point, wpRect* bounds) {
    if (!hooks_.MoveVetoHook.empty() &&
        hooks_.MoveVetoHook(this, bounds, points_, drawState_.anchorPoint, point) == 1) {
        return false;
    }
    if (bounds == nullptr || !MovePointsInside(points_, drawState_.anchorPoint, point, *bounds)) {
        return false;
    }
    // The anchor follows only a step that was made. After a refused one it stays, so the next step
    // covers the whole way since the last success.
    drawState_.anchorPoint = point;
    return true;
}

int CSpotShape::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int& state = drawState_.editState;
    // The first move turns a press into a drag, even when canMove is off. The window text is
    // switched on once here and off again by the release in state 11.
    if (state == 10) {
        state = 11;
        SetNodeWindowText(1);
    }
    if ((state == 10 || state == 11) && drawState_.canMove) {
        MoveStep(PointOf(*event), &event->windowRect);
    }
    Refresh();
    return 1;
}

int CSpotShape::OnLButtonUp(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int& state = drawState_.editState;
    if (state == 9) {
        state = 8;
    } else if (state == 10) {
        state = 9;
        // A press and release without a move reports 3 as the current state; a drag reports 4, and
        // only when its last step below succeeds.
        NotifyState(0, lastOperation_, 3, &event->windowRect);
    } else if (state == 11) {
        state = 9;
        SetNodeWindowText(0);
        if (drawState_.canMove && MoveStep(PointOf(*event), &event->windowRect)) {
            NotifyState(0, lastOperation_, 4, &event->windowRect);
        }
    }
    Refresh();
    return 1;
}

bool CSpotShape::Draw(int, long, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr || !state.shown || snapshot.points.empty()) {
        return false;
    }
    const Color color = state.selected ? state.selColor : state.unselColor;
    const wpPoint& centre = snapshot.points.front();
    const float r = static_cast<float>(radius_);
    renderer->FillEllipse(dc, centre.x - r, centre.y - r, centre.x + r, centre.y + r,
                          static_cast<float>(state.lineThickness), color, color);
    if (!state.showName.empty()) {
        // Integer division: radius 5 gives 2, so the name's box is 10 wide and 4 high around the
        // centre.
        const float half = static_cast<float>(radius_ / 2);
        state.text.fontColor = color;
        const Panekit::wpPen pen = state.Pen();
        renderer->DrawTextInBox(dc, &state.videoRect, Panekit::wpPoint{centre.x - r, centre.y - half},
                                Panekit::wpPoint{centre.x + r, centre.y + half}, &pen, state.showName.c_str(),
                                1, 0, 1);
    }
    return true;
}

// --- the re-spot ---

CReSpotShape::CReSpotShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CRulepen(nodeIndex, playerID, context) {
    // The radius member is inherited, so its starting value is set here rather than by an
    // initialiser in this class.
    spotRadius_ = kReSpotRadius;
    // Bound through the base class's member pointer, but the method is virtual, so a call through
    // the hook runs CReSpotShape's own NotifyState.
    hooks_.StateNotifyHook = StateHook(static_cast<CRulepen*>(this), &CRulepen::NotifyState);
}

int CReSpotShape::Load(const char* data) {
    const wpRect rect = NodeScreenRect();
    drawState_.videoRect = rect;
    // Without data this gives state 1 and no point; Init still succeeds, and Draw draws nothing
    // until MoveBy sets a centre.
    return LoadCentre(data, "ReSpot", rect, points_, spotRadius_);
}

bool CReSpotShape::Init(const char* markedName, const char* data, const char*) {
    markedName_ = markedName != nullptr ? markedName : "";
    drawState_.editState = Load(data);
    if (drawState_.editState == 0) {
        return false;
    }
    drawState_.selected = true;
    drawState_.shown = true;
    Refresh();
    return true;
}

const char* CReSpotShape::GetConfigData() {
    configText_.clear();
    if (points_.size() == 1) {
        configText_ = Foundation::WriteFastJson(CentreConfig("ReSpot", points_, drawState_.videoRect));
    }
    return configText_.c_str();
}

void CReSpotShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    // When the callback takes the event, it ends here and no message is sent through the host
    // context.
    if (CallEventCallback(eventType)) {
        return;
    }
    const wpRect& bound = rect != nullptr ? *rect : drawState_.videoRect;
    Json::Value params = EventParams(eventType, "ReSpot");
    if (eventType == 0) {
        params["preState"] = preState;
        params["curState"] = curState;
    }
    params["data"] = GridPointsJson(points_, static_cast<int>(RectWidth(bound)), static_cast<int>(RectHeight(bound)));
    SendVideoAnalyzeConfig(&hostContext_, params);
}

bool CReSpotShape::MoveBy(wpRect* bound, wpPoint from, wpPoint to) {
    if (!hooks_.MoveVetoHook.empty() && hooks_.MoveVetoHook(this, bound, points_, from, to) == 1) {
        return false;
    }
    if (bound == nullptr) {
        return false;
    }
    // Unlike the spot's MoveStep, this puts the centre on the target itself: from (50, 50) to (60,
    // 60) inside the bounds gives (60, 60), wherever the centre was. It therefore also works
    // before there is a point.
    const wpPoint target = ClampCursorPoint(to, from, *bound);
    if (!PointInRect(*bound, target)) {
        return false;
    }
    points_ = {target};
    drawState_.anchorPoint = target;
    Refresh();
    return true;
}

bool CReSpotShape::Draw(int, long, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr || !state.shown || snapshot.points.empty()) {
        return false;
    }
    const Color color = state.selected ? state.selColor : state.unselColor;
    const wpPoint& centre = snapshot.points.front();
    const float r = static_cast<float>(spotRadius_);
    renderer->DrawEllipse(dc, centre.x - r, centre.y - r, centre.x + r, centre.y + r,
                          static_cast<float>(state.lineThickness), color);
    Panekit::wpPen pen = state.Pen();
    // Set before measuring, so that the box is sized for the same text size that is drawn below.
    pen.size = kReSpotLabelSize;
    float textWidth = 0;
    float textHeight = 0;
    renderer->MeasureText(dc, &state.videoRect, &pen, state.showName.c_str(), &textWidth, &textHeight);
    const float boxWidth = textWidth + kReSpotLabelPadding;
    const float offset = 1.5f * r;
    const wpRect node = NodeScreenRect();
    float left = centre.x + offset;
    float top = centre.y - offset;
    // Without room on the right the label goes to the left. Radius 6 gives offset 9; in a window
    // 640 wide with the centre at x 600, 31 pixels remain, so a box 50 wide runs from 541 to 591.
    if (boxWidth > RectWidth(node) - centre.x - offset) {
        left = centre.x - offset - boxWidth;
    }
    const float roomBelow = RectHeight(node) - centre.y - offset;
    // Near the bottom the label rises by half of what is lacking. At height 480, centre y 470 and
    // offset 9, one pixel remains; a text 20 high moves the top from 461 to 451.5.
    if (textHeight > roomBelow) {
        top -= (textHeight - roomBelow) / 2;
    }
    if (textHeight > top) {
        top = textHeight / 2;
    }
    const Panekit::wpPoint corner{left, top};
    const Panekit::wpPoint opposite{left + boxWidth, top + textHeight};
    renderer->FillRectangle(dc, &state.videoRect, corner, opposite, color);
    // Only the pen turns black; the box above was filled in the shape's colour, and the name must
    // be drawn after it to stay visible.
    pen.red = 0;
    pen.green = 0;
    pen.blue = 0;
    pen.alpha = 1.0f;
    renderer->DrawTextInBox(dc, &state.videoRect, corner, opposite, &pen, state.showName.c_str(), 1, 0, 1);
    return true;
}

}  // namespace Rulepen
