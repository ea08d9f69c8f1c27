/*
 * Draws and edits two kinds of rectangle whose size obeys a rule: one is measured in pixels of the
 * decoded picture, the other takes its height from its width. Init reads the JSON through Load,
 * whose return value becomes the edit state, and then calls Refresh. In the first kind points_ are
 * window pixels and size_ is picture pixels; StoreSize also puts the size in sizeRing_, from which
 * Draw takes the numbers it prints. In the second kind ScaleCheck fits or refuses a corner before
 * the base class handles it.
 */
#include "rules/shapes/CPixelRectangle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/JsonText.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr float kHandleHalfSize = 3;
constexpr float kHandleThickness = 2;

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("PixelRectangle", &CreateShapeOf<CPixelRectangle>) &&
    ShapeTypeRegistry::Instance().Register("ScaleRectangle", &CreateShapeOf<CScaleRectangle>);

int Whole(float value) {
    // The cast cuts toward zero: 3.9 gives 3 and -3.9 gives -3. Where rounding is wanted, 0.5 is
    // added first, as in ScaleCheck.
    return static_cast<int>(value);
}

// The node's rectangle, the whole grid when it is too small to measure.
wpRect MeasurableRect(const wpRect& rect) {
    // One short side is enough: 200 by 10 falls back to the grid, 200 by 11 does not. This keeps
    // the scaling in both Load methods away from an empty rectangle.
    if (RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        return wpRect{0, 0, kGridMax, kGridMax};
    }
    return rect;
}

bool IsIntPair(const Json::Value& value) {
    // Size and types are tested before callers use asInt, which fails on a value it cannot
    // convert. A real number without a fraction, such as 5.0, passes isInt; 5.5 does not.
    return value.isArray() && value.size() == 2 && value[0].isInt() && value[1].isInt();
}

}  // namespace

// --- the pixel rectangle ---

CPixelRectangle::CPixelRectangle(int nodeIndex, int playerID, const ComponentContext* context)
    : CRectangleShape(nodeIndex, playerID, context) {
    drawState_.lineThickness = 1;
}

bool CPixelRectangle::PictureSize(int& width, int& height) {
    // Both outputs start at -1, so a handler that writes nothing ends in false.
    width = -1;
    height = -1;
    if (!players_ || players_->GetPictureSize.empty()) {
        return false;
    }
    players_->GetPictureSize(playerID_, &width, &height);
    // A size of 0 counts as unknown as well: nothing can be measured against it.
    return width > 0 && height > 0;
}

void CPixelRectangle::StoreSize(int width, int height) {
    size_ = PixelSize{width, height};
    sizeRing_.Put(size_);
}

int CPixelRectangle::Load(const char* data) {
    // The result is the next edit state: 0 refuses the data, 1 waits for the user to draw, 9 is a
    // finished box. Empty data is no error and leaves videoRect as it was.
    if (data == nullptr || *data == '\0') {
        lastOperation_ = 0;
        ShowTip(Translate("com.PleaseDrawShapeTip"));
        return 1;
    }
    const wpRect rect = MeasurableRect(NodeScreenRect());
    drawState_.videoRect = rect;
    Json::Value root;
    if (!Foundation::ParseJson(data, root) || !root.isObject()) {
        return 0;
    }
    const Json::Value& list = root["PixelRectangle"];
    int pictureWidth = 0;
    int pictureHeight = 0;
    // The stored numbers are picture pixels, so without a known picture size Load gives 0 and Init
    // returns false.
    if (!list.isArray() || list.size() != 2 || !PictureSize(pictureWidth, pictureHeight)) {
        return 0;
    }
    const int windowWidth = Whole(RectWidth(rect));
    const int windowHeight = Whole(RectHeight(rect));
    int w = -1;
    int h = -1;
    // The size is read before the position because the limits for x and y below depend on size_. A
    // width of 2500 on a 1920 wide picture is cut to 1920.
    if (IsIntPair(list[1])) {
        const int width = std::min(list[1][0].asInt(), pictureWidth);
        const int height = std::min(list[1][1].asInt(), pictureHeight);
        StoreSize(width, height);
        w = ScaleRound(width, windowWidth, pictureWidth);
        h = ScaleRound(height, windowHeight, pictureHeight);
    }
    float left = 0;
    float top = 0;
    // std::max keeps the upper limit from falling below 0, since std::clamp requires ordered
    // limits. On a 1920 wide picture a width of 400 limits x to 1520, so a stored 1800 becomes
    // 1520, which is 760 in a 960 wide window.
    if (!isCenter_ && IsIntPair(list[0])) {
        // The position is held so that the whole rectangle lies on the picture.
        const int x = std::clamp(list[0][0].asInt(), 0, std::max(0, pictureWidth - size_.width));
        const int y = std::clamp(list[0][1].asInt(), 0, std::max(0, pictureHeight - size_.height));
        left = static_cast<float>(ScaleRound(x, windowWidth, pictureWidth));
        top = static_cast<float>(ScaleRound(y, windowHeight, pictureHeight));
    } else {
        // Centring is also the fallback when the stored position is not an integer pair. A 960
        // wide window and a w of 200 give left = 480 - 100 = 380.
        left = static_cast<float>(windowWidth) * 0.5f - static_cast<float>(w / 2);
        top = static_cast<float>(windowHeight) * 0.5f - static_cast<float>(h / 2);
    }
    const float right = left + static_cast<float>(w);
    const float bottom = top + static_cast<float>(h);
    points_ = PointList{{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    drawState_.selected = true;
    lastOperation_ = 3;
    return 9;
}

bool CPixelRectangle::Init(const char* markedName, const char* data, const char* param) {
    Json::Value root;
    // The flag must be read before Load, which places the box by it. The isConvertibleTo test
    // keeps asBool away from a string or array, on which it would fail; the flag then keeps its
    // value.
    if (param != nullptr && *param != '\0' && Foundation::ParseJson(param, root) && root.isObject() &&
        root.isMember("isCenter") && root["isCenter"].isConvertibleTo(Json::booleanValue)) {
        isCenter_ = root["isCenter"].asBool();
    }
    markedName_ = markedName != nullptr ? markedName : "";
    drawState_.editState = Load(data);
    if (drawState_.editState == 0) {
        return false;
    }
    // Refresh needs the edit state set above to tell a loaded size from one to be measured. An
    // unknown picture size makes Refresh return false, but does not make Init fail.
    Refresh();
    return true;
}

Json::Value CPixelRectangle::PictureCorner(int pictureWidth, int pictureHeight) const {
    Json::Value corner(Json::arrayValue);
    const float windowWidth = static_cast<float>(Whole(RectWidth(drawState_.videoRect)));
    const float windowHeight = static_cast<float>(Whole(RectHeight(drawState_.videoRect)));
    int x = 0;
    int y = 0;
    if (!points_.empty() && windowWidth > 0 && windowHeight > 0) {
        // Window pixels are scaled to the picture and capped at its far edge: x 100 in a 960 wide
        // window is 200 on a 1920 wide picture. The fraction is cut, not rounded.
        x = Whole(std::min(points_[0].x * static_cast<float>(pictureWidth) / windowWidth, static_cast<float>(pictureWidth)));
        y = Whole(
            std::min(points_[0].y * static_cast<float>(pictureHeight) / windowHeight, static_cast<float>(pictureHeight)));
    }
    corner.append(x);
    corner.append(y);
    return corner;
}

const char* CPixelRectangle::GetConfigData() {
    // Cleared first so that an early return gives an empty text and not the previous one. The
    // returned pointer refers to configText_, so the next call can invalidate it.
    configText_.clear();
    int pictureWidth = 0;
    int pictureHeight = 0;
    if (points_.size() != 4 || !PictureSize(pictureWidth, pictureHeight)) {
        return configText_.c_str();
    }
    Json::Value size(Json::arrayValue);
    size.append(size_.width);
    size.append(size_.height);
    Json::Value list(Json::arrayValue);
    list.append(PictureCorner(pictureWidth, pictureHeight));
    list.append(size);
    Json::Value config(Json::objectValue);
    config["PixelRectangle"] = list;
    configText_ = Foundation::WriteFastJson(config);
    return configText_.c_str();
}

bool CPixelRectangle::Refresh() {
    const int state = drawState_.editState;
    const bool finished = state >= 8 && points_.size() >= 3;
    const wpPoint first = finished ? points_[0] : drawState_.anchorPoint;
    const wpPoint second = finished ? points_[2] : drawState_.cursorPoint;
    int pictureWidth = 0;
    int pictureHeight = 0;
    if (!PictureSize(pictureWidth, pictureHeight)) {
        return false;
    }
    const int windowWidth = Whole(RectWidth(drawState_.videoRect));
    const int windowHeight = Whole(RectHeight(drawState_.videoRect));
    // In states 8 to 11 the stored size stands, so a loaded size is not altered by a trip through
    // whole window pixels. In other states it is measured: a band 100 wide in a 960 wide window
    // counts as 200 on a 1920 wide picture.
    if (state < 8 || state > 11) {
        StoreSize(ScaleRound(Whole(std::fabs(second.x - first.x)), pictureWidth, windowWidth),
                  ScaleRound(Whole(std::fabs(second.y - first.y)), pictureHeight, windowHeight));
    }
    return CRulepen::Refresh();
}

void CPixelRectangle::NotifyState(int eventType, int preState, int curState, wpRect*) {
    Json::Value params = EventParams(eventType, "PixelRectangle");
    // Event 0 carries the states and, once there is a point, the box. Event 1 goes out as
    // EventParams built it, and other events are sent as an empty object.
    if (eventType == 0) {
        params["preState"] = preState;
        params["curState"] = curState;
        if (!points_.empty()) {
            int pictureWidth = 0;
            int pictureHeight = 0;
            Json::Value corner(Json::arrayValue);
            if (PictureSize(pictureWidth, pictureHeight)) {
                corner = PictureCorner(pictureWidth, pictureHeight);
            } else {
                corner.append(0);
                corner.append(0);
            }
            Json::Value size(Json::arrayValue);
            size.append(size_.width);
            size.append(size_.height);
            Json::Value list(Json::arrayValue);
            list.append(corner);
            list.append(size);
            params["data"] = list;
        }
    } else if (eventType != 1) {
        params = Json::Value(Json::objectValue);
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

bool CPixelRectangle::Draw(int, long, HDC dc) {
    Panekit::IWindowRender* renderer = RendererFor(dc);
    ShapeDrawState state;
    PointsSnapshot snapshot;
    PixelSize printed;
    if (!TakeSnapshots(state, snapshot) || renderer == nullptr || !sizeRing_.Take(printed)) {
        return true;
    }
    if (!state.shown || state.editState <= 1) {
        return true;
    }
    const PointList& points = snapshot.points;
    const bool finished = state.editState >= 8 && points.size() >= 3;
    const wpPoint first = finished ? points[0] : state.anchorPoint;
    // In state 2 both corners are the anchor, so the box has no extent and the text below is
    // skipped.
    const wpPoint second = finished ? points[2] : (state.editState == 2 ? state.anchorPoint : state.cursorPoint);
    const Color color = state.selected || state.editState <= 7 ? state.selColor : state.unselColor;
    renderer->DrawRectangle(dc, &state.videoRect, Panekit::wpPoint{first.x, first.y},
                            Panekit::wpPoint{second.x, second.y}, 1, static_cast<float>(state.lineThickness), color);
    int pictureWidth = 0;
    int pictureHeight = 0;
    if ((second.x != first.x || second.y != first.y) && PictureSize(pictureWidth, pictureHeight)) {
        char text[48];
        std::snprintf(text, sizeof(text), "%d * %d", printed.width, printed.height);
        // The text sits at the middle whichever way the box was drawn: corners at x 205 and 100
        // give 100 + 52 = 152.
        const float x = std::min(first.x, second.x) + static_cast<float>(Whole(std::fabs(second.x - first.x) * 0.5f));
        const float y = std::min(first.y, second.y) + static_cast<float>(Whole(std::fabs(second.y - first.y) * 0.5f));
        state.text.fontColor = color;
        const Panekit::wpPen pen = state.Pen();
        renderer->DrawTextAt(dc, Panekit::wpPoint{x, y}, &pen, text, 0, 1);
        if (state.editState > 8 && state.canAdjust) {
            DrawHandles(points, *renderer, dc, state, color, kHandleHalfSize, kHandleThickness);
        }
    }
    return true;
}

// --- the scale rectangle ---

int CScaleRectangle::Load(const char* data) {
    if (data == nullptr || *data == '\0') {
        lastOperation_ = 0;
        return 1;
    }
    const wpRect rect = MeasurableRect(NodeScreenRect());
    drawState_.videoRect = rect;
    Json::Value root;
    if (!Foundation::ParseJson(data, root) || !root.isObject() || !root.isMember("rate")) {
        return 0;
    }
    const Json::Value& rate = root["rate"];
    // A rate of 0 would give no height at all: it leaves the ratio as it was.
    if (rate.isNumeric() && rate.asDouble() != 0) {
        // The data gives width over height while ScaleCheck multiplies by height over width, hence
        // the reciprocal: a rate of 2 becomes 0.5.
        ratio_ = static_cast<float>(1.0 / rate.asDouble());
    }
    const Json::Value& corners = root[markedName_];
    // A rate without usable corners is still accepted: state 1 lets the user draw, and the new
    // ratio already applies.
    if (!corners.isArray() || corners.size() != 2 || !IsIntPair(corners[0]) || !IsIntPair(corners[1])) {
        lastOperation_ = 0;
        return 1;
    }
    PointList two;
    ReadGridPointList(corners, Whole(RectWidth(rect)), Whole(RectHeight(rect)), two);
    points_ = PointList{two[0], {two[1].x, two[0].y}, two[1], {two[0].x, two[1].y}};
    drawState_.selected = true;
    lastOperation_ = 3;
    return 9;
}

bool CScaleRectangle::Init(const char* markedName, const char* data, const char*) {
    // The name has to be set before Load, which looks the corners up under it.
    markedName_ = markedName != nullptr ? markedName : "";
    drawState_.editState = Load(data);
    if (drawState_.editState == 0) {
        return false;
    }
    Refresh();
    return true;
}

int CScaleRectangle::ScaleCheck(const wpRect& bounds, const wpPoint& anchor, wpPoint& candidate) const {
    // x is held to the bounds first because the height follows from the resulting width. This
    // change stays in candidate even when the result is 1.
    candidate.x = std::clamp(candidate.x, bounds.left, bounds.right);
    const int w = Whole(std::fabs(candidate.x - anchor.x));
    // Adding 0.5 before the cut rounds to the nearest pixel. At a ratio of 0.5625 a width of 25
    // gives 14 and is refused, while 26 gives 15 and meets the minimum.
    const int h = Whole(ratio_ * static_cast<float>(w) + 0.5f);
    if (h < minHeight_) {
        return 1;
    }
    // The height is laid on the pointer's side of the anchor, downwards when both are level.
    // Anchor (100, 100) and candidate (260, 150) give w 160, h 90 and y 190; with a bottom edge at
    // 180 the result would be 1.
    candidate.y = anchor.y > candidate.y ? anchor.y - static_cast<float>(h) : anchor.y + static_cast<float>(h);
    return bounds.top <= candidate.y && candidate.y <= bounds.bottom ? 2 : 1;
}

bool CScaleRectangle::MoveHandle(CRulepen* shape, wpRect* videoRect, PointList& points, int handleIndex,
                                 wpPoint anchor, wpPoint point) {
    // point is this method's own copy and ScaleCheck rewrites it, so the base class receives the
    // fitted corner and not the pointer position.
    if (videoRect == nullptr || ScaleCheck(*videoRect, anchor, point) == 1) {
        return false;
    }
    return CRectangleShape::MoveHandle(shape, videoRect, points, handleIndex, anchor, point);
}

int CScaleRectangle::FinishDrawing(wpRect* videoRect, wpPoint anchor, wpPoint point) {
    if (videoRect == nullptr || ScaleCheck(*videoRect, anchor, point) == 1) {
        // A refused release returns the current state, so the edit state does not advance.
        return drawState_.editState;
    }
    return CRectangleShape::FinishDrawing(videoRect, anchor, point);
}

bool CScaleRectangle::AcceptDrawPoint(wpRect* videoRect, wpPoint anchor, wpPoint point) {
    // The check fits a copy: the band is drawn to the pointer, the fitted corner applied at the release.
    wpPoint fitted = point;
    if (videoRect == nullptr || ScaleCheck(*videoRect, anchor, fitted) == 1) {
        return false;
    }
    return CRectangleShape::AcceptDrawPoint(videoRect, anchor, point);
}

}  // namespace Rulepen
