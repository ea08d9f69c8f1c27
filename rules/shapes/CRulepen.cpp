/*
 * Gives rule shapes their common life: hooking into the host, selection state, style, and points
 * that follow window size and digital zoom. The constructor copies the host context, looks up the
 * host's interfaces and connects the two region signals; `Join` must follow before window events
 * and draws arrive, and `Detach` takes those two away again. Changes go to `drawState_` and
 * `points_` first and reach the draw thread only through `PublishDrawState` or `Refresh`, which
 * fill the rings and then ask for a repaint. What the base leaves empty, such as `Draw` and
 * `MoveBy`, derived classes override.
 */
#include "rules/shapes/CRulepen.h"

#include <climits>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/WindowViewRects.h"
#include "media/core/WinEventKey.h"
#include "rules/shapes/CRulepenDataMgr.h"
#include "rules/shapes/CRulepenDestructor.h"
#include "rules/shapes/CallRectSlot.h"
#include "rules/shapes/RepaintWindowOverlay.h"

namespace Rulepen {

namespace {

// Doubles as the "no zoom" value: the zoom code compares regions with it to skip the mapping.
constexpr wpRect kWholeGrid{0, 0, kGridMax, kGridMax};

// Exact comparison without tolerance, so a region that differs by a fraction counts as a new one.
bool SameRect(const wpRect& a, const wpRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A region without an area (what an empty slot 49 gives) means no zoom, as the whole grid does.
wpRect ZoomRegionOrWhole(const wpRect& region) {
    // Inverted rectangles land here too, since their width or height is negative. Later divisions
    // by the region's size rely on this.
    return RectWidth(region) <= 0 || RectHeight(region) <= 0 ? kWholeGrid : region;
}

// The region's corners in pixels of a width x height picture.
wpRect RegionInPixels(const wpRect& region, int width, int height) {
    // Both corners are converted separately and the size is taken from the results, so a very thin
    // region may come out with no width in pixels; callers that divide by it have to check.
    const wpPoint topLeft = GridToPixel(wpPoint{region.left, region.top}, width, height, kGridMax, kGridMax);
    const wpPoint bottomRight =
        GridToPixel(wpPoint{region.right, region.bottom}, width, height, kGridMax, kGridMax);
    return wpRect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// A whole number of the JSON value when it is one of type int within [low, high].
bool ReadInt(const Json::Value& value, long long low, long long high, long long& out) {
    // The type test is strict: 3.0, "3" and true are all refused. On any refusal `out` stays as it
    // was, which lets callers preset a default.
    if (value.type() != Json::intValue) {
        return false;
    }
    const long long number = value.asLargestInt();
    if (number < low || number > high) {
        return false;
    }
    out = number;
    return true;
}

// One element of "ShapeColor": its name and colour, false when it is incomplete or out of range.
bool ReadNamedColor(const Json::Value& element, std::string& name, Color& color) {
    // `isObject` has to come first, because indexing a JSON value of another kind by name is an
    // error in JsonCpp. The value is const here, so looking up a missing name yields null and
    // inserts nothing.
    if (!element.isObject() || !element["ColorName"].isString() || !element.isMember("R") ||
        !element.isMember("G") || !element.isMember("B")) {
        return false;
    }
    long long red = 0;
    long long green = 0;
    long long blue = 0;
    // Stays 255, fully opaque, when "A" is absent; an "A" that is present but not a whole number
    // rejects the element instead.
    long long alpha = 255;
    if (!ReadInt(element["R"], INT_MIN, INT_MAX, red) || !ReadInt(element["G"], INT_MIN, INT_MAX, green) ||
        !ReadInt(element["B"], INT_MIN, INT_MAX, blue)) {
        return false;
    }
    if (element.isMember("A") && !ReadInt(element["A"], INT_MIN, INT_MAX, alpha)) {
        return false;
    }
    name = element["ColorName"].asString();
    // Red, green and blue keep their given scale while only alpha is divided: R 200 with A 51
    // becomes 200.0 and 0.2. `SetColor` follows the same convention.
    color = Color{static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                  static_cast<float>(alpha) / 255.0f};
    return true;
}

}  // namespace

CRulepen::CRulepen(int nodeIndex, int playerID, const ComponentContext* context)
    : nodeIndex_(nodeIndex), playerID_(playerID) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(hostContext_, *context);
    }
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&hostContext_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&hostContext_, "");
    translations_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&hostContext_, "");
    dataMgr_ = Foundation::QueryInterfaceSetOf<CRulepenDataMgr>(&hostContext_, "");
    Foundation::ConnectHostSignal(&hostContext_, "videoPlayWinRegionChangeSignal",
                                  RegionHandler(this, &CRulepen::OnVideoRegionChanged));
    Foundation::ConnectHostSignal(&hostContext_, "videoPlaChangeSignal",
                                  ZoomHandler(this, &CRulepen::OnEnlargeRegionChanged));
    // Needs `players_`, so it comes after the interface lookups.
    enlargeRegion_ = QueryEnlargeRegion();
    ownership_ = std::make_shared<ShapeOwnership>(this, &hostContext_);
}

CRulepen::~CRulepen() {
    // A delegate built anew from the same object and method equals the one connected in the
    // constructor, so none has to be stored.
    Foundation::DisconnectHostSignal(&hostContext_, "videoPlayWinRegionChangeSignal",
                                     RegionHandler(this, &CRulepen::OnVideoRegionChanged));
    Foundation::DisconnectHostSignal(&hostContext_, "videoPlaChangeSignal",
                                     ZoomHandler(this, &CRulepen::OnEnlargeRegionChanged));
}

void CRulepen::Join() {
    // The display's event table knows the window by its event key, not by the window id.
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(Avcore::WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    // Exactly one path disposes of this object: the draw connection takes it, or it is deleted
    // below when there is no draw signal.
    auto* owner = new CRulepenDestructor(ownership_);
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerID_, DrawDelegate(), owner);
        return;
    }
    delete owner;  // no draw signal owns the shape: Detach deletes it
}

wpRect CRulepen::QueryEnlargeRegion() {
    if (!players_ || players_->GetLocalEnlargeRegion.empty()) {
        return kWholeGrid;
    }
    return ZoomRegionOrWhole(players_->GetLocalEnlargeRegion(nodeIndex_));
}

// --- window events ---

bool CRulepen::AcceptLButtonDblClk(int, WinEventArgs*, int*, int*) {
    // Edit states 3 to 7 take the double click; in the others the base leaves it to other
    // handlers.
    return drawState_.editState >= 3 && drawState_.editState <= 7;
}

// An installed hook replaces the base behaviour entirely, including the deselection. Otherwise a
// press taken by another handler drops a selected shape back to idle: state 9 becomes 8.
bool CRulepen::OnEventTaken(Foundation::IWinEventHandler* taker, WinEventArgs* event, int bid, int rank) {
    if (!hooks_.EventTakenHook.empty()) {
        return hooks_.EventTakenHook(taker, event, bid, rank);
    }
    const bool leftPress = event != nullptr && event->kind == 5;
    // The cast makes both sides pointers to the same base type. A null taker differs from this
    // shape as well and so deselects it.
    if (taker != static_cast<Foundation::IWinEventHandler*>(this) && drawState_.editState > 8 && leftPress) {
        drawState_.editState = 8;
        drawState_.selected = false;
        Refresh();
    }
    return true;
}

// --- IRulepen ---

bool CRulepen::SetEventCallback(const EventCallback* callback) {
    // Null clears the callback, after which `CallEventCallback` answers false.
    eventCallback_ = callback != nullptr ? *callback : EventCallback();
    return true;
}

bool CRulepen::SetShowName(const char* name) {
    drawState_.showName = name != nullptr ? name : "";
    PublishDrawState();
    return true;
}

int CRulepen::GetPoints(std::vector<wpPoint>* points) {
    // Without points the caller's vector keeps its old content. The return value is the edit
    // state, not a count.
    if (points != nullptr && !points_.empty()) {
        *points = points_;
    }
    return drawState_.editState;
}

bool CRulepen::Select(bool selected) {
    int& state = drawState_.editState;
    // Only a finished shape, in state 8 or 9, can change its selection; in state 5, for example,
    // the request changes nothing but still returns true. State and flag are set together because
    // drawing and events read them separately.
    if ((state == 8 || state == 9) && selected != drawState_.selected) {
        drawState_.selected = selected;
        state = selected ? 9 : 8;
    }
    PublishDrawState();
    return true;
}

bool CRulepen::Enable(bool enabled) {
    enabled_ = enabled;
    return true;
}

bool CRulepen::SetColor(bool selected, int red, int green, int blue) {
    // Alpha is set to 1, so a transparency that came from the style text is lost for this colour.
    const Color color{static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 1.0f};
    (selected ? drawState_.selColor : drawState_.unselColor) = color;
    PublishDrawState();
    return true;
}

bool CRulepen::Detach() {
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(Avcore::WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    // Dropping the draw connection may delete this shape: nothing of it is used afterwards.
    std::shared_ptr<ShapeOwnership> ownership = ownership_;
    // Copies of all that is needed below are taken while the shape surely exists. The handler must
    // be built before the disconnection too, since it is made from `this`.
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players = players_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display = display_;
    const int playerID = playerID_;
    const int nodeIndex = nodeIndex_;
    const DrawHandler handler = DrawDelegate();
    if (players && !players->DisconnectDraw.empty()) {
        players->DisconnectDraw(playerID, handler);
    }
    if (ownership->ReleaseDropped()) {
        ownership->DeleteShape();
    }
    // The window is drawn again without the shape.
    RepaintWindowOverlay(display.get(), nodeIndex);
    return true;
}

// --- shape operations ---

CRulepen* CRulepen::AddSubShape(const char*, const char*, const char*, int) {
    // The base holds no parts: adding and finding answer null and deleting answers false until a
    // composite overrides them.
    return nullptr;
}

CRulepen* CRulepen::FindSubShape(int) {
    return nullptr;
}

bool CRulepen::DeleteSubShape(int) {
    return false;
}

bool CRulepen::Show(bool shown) {
    // False means the visibility already was as asked; nothing is published or repainted then.
    if (shown == drawState_.shown) {
        return false;
    }
    drawState_.shown = shown;
    PublishDrawState();
    return true;
}

bool CRulepen::Refresh() {
    // Until a region signal has delivered a size, each refresh asks the display for the rectangle
    // again.
    if (RectWidth(drawState_.videoRect) <= 0 || RectHeight(drawState_.videoRect) <= 0) {
        drawState_.videoRect = NodeScreenRect();
    }
    // Both rings are filled before the repaint is asked for, so the paint it causes finds the new
    // values.
    drawStateRing_.Put(drawState_);
    pointsRing_.Put(PointsSnapshot{points_, std::string()});
    RepaintWindowOverlay(display_.get(), nodeIndex_);
    return true;
}

bool CRulepen::Draw(int, long, HDC) {
    return true;
}

bool CRulepen::OnOtherSelected(CRulepen* other) {
    // The same drop from selected to idle as in `OnEventTaken`, but reached through another
    // shape's selection rather than a mouse press.
    if (other != this && drawState_.editState > 8) {
        drawState_.editState = 8;
        drawState_.selected = false;
        Refresh();
    }
    return true;
}

bool CRulepen::OnScaled(float, float) {
    return false;
}

void CRulepen::NotifyState(int, int, int, wpRect*) {}

bool CRulepen::SetDirection(int direction) {
    if (direction != drawState_.direction) {
        drawState_.direction = direction;
        PublishDrawState();
    }
    return true;
}

bool CRulepen::MoveBy(wpRect*, wpPoint, wpPoint) {
    return false;
}

bool CRulepen::ShiftWhole(const wpRect* bounds, PointList& points, wpPoint from, wpPoint to) {
    // The null test guards the dereference; without bounds the points stay and the answer is
    // false.
    return bounds != nullptr && MovePointsInside(points, from, to, *bounds);
}

void CRulepen::ApplyStyleText(const char* param) {
    if (param == nullptr || *param == '\0') {
        return;
    }
    Json::Value root;
    // Unreadable text or a root that isn't an object changes nothing and publishes nothing.
    if (!Foundation::ParseJson(param, root) || !root.isObject()) {
        return;
    }
    try {
        long long number = 0;
        // The fields are applied one by one, so a bad value doesn't hold back the others. The
        // lower limit of 0 refuses a negative thickness, while 0 itself is accepted.
        if (ReadInt(root["LineThickness"], 0, INT_MAX, number)) {
            drawState_.lineThickness = static_cast<int>(number);
        }
        if (root["CanAdjust"].isBool()) {
            drawState_.canAdjust = root["CanAdjust"].asBool();
        }
        if (root["CanMove"].isBool()) {
            drawState_.canMove = root["CanMove"].asBool();
        }
        if (ReadInt(root["FontSize"], INT_MIN, INT_MAX, number)) {
            drawState_.text.fontSize = static_cast<float>(number);
        }
        if (ReadInt(root["PenStyle"], INT_MIN, INT_MAX, number)) {
            drawState_.penStyle = static_cast<int>(number);
        }
        const Json::Value& colors = root["ShapeColor"];
        if (colors.isArray()) {
            for (const Json::Value& element : colors) {
                std::string name;
                Color color{};
                if (!ReadNamedColor(element, name, color)) {
                    // Skips this element alone; the remaining colours still apply. When a name
                    // occurs twice the later element wins.
                    continue;
                }
                if (name == "SelColor") {
                    drawState_.selColor = color;
                } else if (name == "UnSelColor") {
                    drawState_.unselColor = color;
                } else if (name == "FontColor") {
                    drawState_.text.fontColor = color;
                }
            }
        }
    } catch (const std::exception&) {
        // A value the reader cannot convert keeps the earlier one.
    }
    // Style touches only the drawing state, so the points ring needs no new entry.
    PublishDrawState();
}

// Works on a copy by shrinking each point by the region's share of the picture and adding the
// region's corner. With a picture 800 wide and a region from x 100 to 500 the scale is 0.5, so x
// 400 becomes 400 * 0.5 + 100 = 300.
PointList CRulepen::ToFullPicture(const PointList& points) const {
    PointList full = points;
    const int width = static_cast<int>(RectWidth(drawState_.videoRect));
    const int height = static_cast<int>(RectHeight(drawState_.videoRect));
    // Without zoom the points already are in full picture pixels; without a picture size the scale
    // would divide by zero.
    if (SameRect(enlargeRegion_, kWholeGrid) || width <= 0 || height <= 0) {
        return full;
    }
    const wpRect region = RegionInPixels(enlargeRegion_, width, height);
    const float xScale = RectWidth(region) / static_cast<float>(width);
    const float yScale = RectHeight(region) / static_cast<float>(height);
    for (wpPoint& point : full) {
        point.x = point.x * xScale + region.left;
        point.y = point.y * yScale + region.top;
    }
    return full;
}

bool CRulepen::DrawHandles(const PointList& points, Panekit::IWindowRender& renderer, HDC dc,
                           const ShapeDrawState& state, const Color& color, float halfSize, float thickness) {
    for (const wpPoint& point : points) {
        // Each handle is a square centred on its point: a half size of 5 at (100, 50) spans (95,
        // 45) to (105, 55). The rectangle comes from the `state` passed in, not from `drawState_`,
        // so a drawing thread can use its snapshot.
        renderer.DrawRectangle(dc, &state.videoRect, Panekit::wpPoint{point.x - halfSize, point.y - halfSize},
                               Panekit::wpPoint{point.x + halfSize, point.y + halfSize}, 0, thickness, color);
    }
    return true;
}

void CRulepen::SetPoints(const PointList& points) {
    points_ = points;
    Refresh();
}

bool CRulepen::CallDraw(int node, long ignored, HDC dc) {
    // A virtual call, so the one delegate bound in the base reaches the derived class's drawing.
    return Draw(node, ignored, dc);
}

void CRulepen::PublishDrawState() {
    // The last published points stay current; after changing `points_`, use `Refresh` instead.
    drawStateRing_.Put(drawState_);
    RepaintWindowOverlay(display_.get(), nodeIndex_);
}

// --- host signals ---

void CRulepen::OnVideoRegionChanged(int node, const wpRect& rect) {
    // Signals for other windows are ignored, and so are sizes of 10 pixels or less, which would
    // squeeze the points together.
    if (node != nodeIndex_ || RectWidth(rect) <= 10 || RectHeight(rect) <= 10) {
        return;
    }
    // The old size has to be read before `videoRect` is replaced, as it is the divisor of the
    // scale.
    const float oldWidth = RectWidth(drawState_.videoRect);
    const float oldHeight = RectHeight(drawState_.videoRect);
    // The signal gives the view's place in its parent; outlines are drawn in the view's own pixels.
    drawState_.videoRect = Partsdeck::WindowViewRects::DrawRectOfPlace(rect);
    if (oldWidth <= 0 || oldHeight <= 0) {
        // No size to scale from yet: the points stay.
        Refresh();
        return;
    }
    // Going from 400 to 800 pixels wide gives a scale of 2, so a point at x 100 moves to 200.
    // Width and height scale independently.
    const float xScale = RectWidth(rect) / oldWidth;
    const float yScale = RectHeight(rect) / oldHeight;
    for (wpPoint& point : points_) {
        point.x *= xScale;
        point.y *= yScale;
    }
    Refresh();
    // Runs after the points are scaled and published, so an override sees the new pixels and has
    // to publish its own further changes. The answer is not used.
    OnScaled(xScale, yScale);
}

void CRulepen::OnEnlargeRegionChanged(int node, wpRect region) {
    // Normalised before the comparison, so that an empty region arriving while there is no zoom
    // counts as no change.
    const wpRect target = ZoomRegionOrWhole(region);
    if (node != nodeIndex_ || SameRect(target, enlargeRegion_)) {
        return;
    }
    // Has to run while `enlargeRegion_` still holds the old region, because the points are
    // expressed in that one. Going through the full picture lets one zoom change directly into
    // another.
    PointList full = ToFullPicture(points_);
    const int width = static_cast<int>(RectWidth(drawState_.videoRect));
    const int height = static_cast<int>(RectHeight(drawState_.videoRect));
    const wpRect pixels = RegionInPixels(target, width, height);
    const float regionWidth = RectWidth(pixels);
    const float regionHeight = RectHeight(pixels);
    if (SameRect(target, kWholeGrid)) {
        points_ = full;
    } else if (width > 0 && height > 0 && regionWidth > 0 && regionHeight > 0) {
        for (wpPoint& point : full) {
            // The inverse of `ToFullPicture`: with a width of 800 and a region from 100 to 500, x
            // 300 becomes 800 * (300 - 100) / 400 = 400. Points outside the region get coordinates
            // outside the picture and are kept, so zooming out brings them back.
            point.x = static_cast<float>(width) * (point.x - pixels.left) / regionWidth;
            point.y = static_cast<float>(height) * (point.y - pixels.top) / regionHeight;
        }
        points_ = full;
    }
    // From here on `ToFullPicture` reads the points as belonging to the new region.
    enlargeRegion_ = target;
    Refresh();
}

// --- helpers of the families ---

Panekit::IWindowRender* CRulepen::RendererFor(HDC dc) {
    if (!display_ || display_->GetWindowRenderer.empty()) {
        return nullptr;
    }
    return display_->GetWindowRenderer(nodeIndex_, dc);
}

bool CRulepen::TakePublishedPoints(PointList& points) {
    PointsSnapshot snapshot;
    // `points` is left alone when nothing has been published yet.
    if (!pointsRing_.Take(snapshot)) {
        return false;
    }
    points = snapshot.points;
    return true;
}

bool CRulepen::TakeSnapshots(ShapeDrawState& state, PointsSnapshot& points) {
    // Both rings are read before the answers are combined, so on false one of the two outputs may
    // already be filled.
    const bool haveState = drawStateRing_.Take(state);
    const bool havePoints = pointsRing_.Take(points);
    return haveState && havePoints;
}

wpRect CRulepen::NodeScreenRect() {
    return display_ ? CallRectSlot(display_->GetWindowDisplayRect, nodeIndex_) : wpRect{0, 0, 0, 0};
}

void CRulepen::SetNodeWindowText(int flag) {
    if (display_ && !display_->SetWindowViewState.empty()) {
        display_->SetWindowViewState(nodeIndex_, flag);
    }
}

// Falls back to the key itself when there is no table or no entry, and to an empty text for a null
// key, so the result is never null.
const char* CRulepen::Translate(const char* key) {
    if (key == nullptr) {
        return "";
    }
    if (!translations_ || translations_->Translate.empty()) {
        return key;
    }
    const char* text = translations_->Translate(key);
    return text != nullptr ? text : key;
}

void CRulepen::ShowTip(const char* text) {
    if (!tipSink_.empty()) {
        // Null is passed on as the empty text, which removes the tip.
        tipSink_(this, text != nullptr ? text : "", drawState_.selColor);
    }
}

bool CRulepen::CallEventCallback(int eventType) {
    if (eventCallback_.empty()) {
        return false;
    }
    // The callback gets the address of a local count and of the live points: coordinates it writes
    // change `points_` directly, but a changed count is dropped and nothing is published here.
    int count = static_cast<int>(points_.size());
    return eventCallback_(AsRulepen(), eventType, points_.data(), &count);
}

Json::Value CRulepen::EventParams(int eventType, const char* shapeType) const {
    Json::Value params(Json::objectValue);
    params["eventName"] = eventName_;
    params["eventType"] = eventType;
    params["markedName"] = markedName_;
    params["shapeType"] = shapeType;
    // The ID goes out as text, while "eventType" stays a number.
    params["shapeID"] = IntToText(shapeID_);
    return params;
}

}  // namespace Rulepen
