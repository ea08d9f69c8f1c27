/*
 * Keeps a list of lanes, each with a left and a right boundary and one slot per kind of lane line,
 * and holds the lines to the boundaries as these are drawn, loaded or moved. The elements come
 * from the host's factory and report back through hooks set before their Init; linePositions_
 * remembers where a line's ends sit, so that it can follow a changed boundary. In window events an
 * Accept call searches the elements and stores the hit in activeChild_, and the On call passes the
 * event there. The list and the positions change under mutex_, while Draw reads the elements'
 * published snapshots.
 */
#include "rules/shapes/CXLaneShape.h"

#include <algorithm>
#include <cstdlib>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "rules/shapes/RepaintWindowOverlay.h"
#include "rules/shapes/SendVideoAnalyzeConfig.h"
#include "rules/shapes/ShapeTypeRegistry.h"
#include "rules/shapes/XLaneGeometry.h"

namespace Rulepen {

namespace {

constexpr const char* kLeftName = "LeftLane";
constexpr const char* kRightName = "RightLane";
// The bid reported for a hit on an element or the start of a lane drag; kDragBid is the one for
// moves during that drag and for double clicks.
constexpr int kLaneBid = 5;
constexpr int kDragBid = 4;
constexpr int kPlainBid = 4;  // an element counts as hit when its secondary answer is above this
// The index of "StayBoundaryLine" in the table below; the two have to change together.
constexpr int kStayBoundaryKind = 5;
// The box of a level or upright segment has no thickness, so a crossing that is off by a rounding
// error would fall outside it without this margin.
constexpr float kBoxTolerance = 0.001f;

// The lane-line kinds in slot order.
const char* const kLaneLineNames[CXLaneShape::kLaneLineKinds] = {
    "DetectLine",       "ForLine",     "MiddleLine",     "BackLine",             "StopLine",
    "StayBoundaryLine", "GateMidLine", "CrossPointLine", "PedestrianDetectLine", "PedestrainPriorityPostLine"};

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("XLaneShape", &CreateShapeOf<CXLaneShape>);

bool IsEmptyText(const char* text) {
    return text == nullptr || *text == '\0';
}

// Hands out the shape's own list by reference, or a shared empty one for null. A caller that goes
// on to change the same shape's points has to copy what it needs first.
const PointList& PointsOf(const CRulepen* shape) {
    static const PointList kNone;
    return shape != nullptr ? shape->Points() : kNone;
}

// The lane a line's param names by "leftLaneShapeID" (a decimal text); false without one.
bool LaneIDOf(const char* param, int& id) {
    Json::Value root;
    if (IsEmptyText(param) || !Foundation::ParseJson(param, root) || !root.isObject() ||
        !root["leftLaneShapeID"].isString()) {
        return false;
    }
    const std::string text = root["leftLaneShapeID"].asString();
    char* end = nullptr;
    // The whole text has to be a number: "12" gives 12, while "12a" stops at the a and is refused.
    // An empty text also leaves end on the terminator, hence the separate test for it. id is
    // written on success only.
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0') {
        return false;
    }
    id = static_cast<int>(value);
    return true;
}

// The crossing point counts when it lies in the box of one of the boundary's segments.
bool InSegmentBox(const PointList& boundary, const wpPoint& point) {
    // Starting at 1 pairs each point with the one before it, so a list of fewer than two points
    // has no segment and gives false.
    for (size_t i = 1; i < boundary.size(); ++i) {
        const wpPoint& a = boundary[i - 1];
        const wpPoint& b = boundary[i];
        const wpRect box{std::min(a.x, b.x) - kBoxTolerance, std::min(a.y, b.y) - kBoxTolerance,
                         std::max(a.x, b.x) + kBoxTolerance, std::max(a.y, b.y) + kBoxTolerance};
        if (PointInRect(box, point)) {
            return true;
        }
    }
    return false;
}

// The first crossing of segment a-b with the polyline, (0, 0) for none.
wpPoint SegmentCrossing(const wpPoint& a, const wpPoint& b, const PointList& points) {
    // Code 2 is the one answer of ClipLineToPolyline that is taken as a crossing; its point is
    // ignored for other codes.
    const LineClip clip = ClipLineToPolyline(a, b, points);
    return clip.code == 2 ? clip.point : wpPoint{0, 0};
}

// Where a drawn line reaches a window edge line: its crossing, or, for an end that lies on the edge
// line (the point-on-segment test, as the recorded positions use), that end moved onto it. The right
// edge line lies on the window's last pixel column, which a pointer reaches but cannot pass; (0, 0)
// for neither.
wpPoint EdgeCrossing(const wpPoint& a, const wpPoint& b, const PointList& edge) {
    const wpPoint crossing = SegmentCrossing(a, b, edge);
    if (!IsNoPoint(crossing) || edge.size() < 2) {
        return crossing;
    }
    // The ends are tried in drawing order and the first one near the edge wins. It keeps its y and
    // takes the edge's x: in a 1920 wide window an end at (1918.8, 300) that passes the test
    // becomes (1919, 300).
    for (const wpPoint& end : {a, b}) {
        if (IsNearSegment(end, edge[0], edge[1])) {
            return wpPoint{edge[0].x, end.y};
        }
    }
    return wpPoint{0, 0};
}

// Scales a pixel to the grid, cuts the fraction and caps the result at kGridMax, so a point past
// the window's far side still gives a grid value. A window without size gives 0 instead of a
// division by zero.
int GridValue(float pixel, int size) {
    if (size <= 0) {
        return 0;
    }
    const float grid = std::min(pixel * static_cast<float>(kGridMax) / static_cast<float>(size),
                                static_cast<float>(kGridMax));
    return static_cast<int>(grid);
}

// Like GridValue, but rounded to the nearest step. The cap comes before the 0.5 is added, and the
// final cut removes that half again, so the result cannot pass kGridMax.
int RoundedGridValue(float pixel, int size) {
    if (size <= 0) {
        return 0;
    }
    const float grid = std::min(pixel * static_cast<float>(kGridMax) / static_cast<float>(size),
                                static_cast<float>(kGridMax));
    return static_cast<int>(grid + 0.5f);
}

Json::Value GridPair(int x, int y) {
    Json::Value pair(Json::arrayValue);
    pair.append(x);
    pair.append(y);
    return pair;
}

Panekit::wpPoint ToPane(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

// Of a boundary's first and last point, the upper one (the first on equal y) and the other.
void BoundaryEnds(const PointList& points, wpPoint& upper, wpPoint& lower) {
    // The list must not be empty, as front and back have no meaning then. Points between the two
    // ends play no part: (10, 50) to (12, 20) gives (12, 20) as the upper end and (10, 50) as the
    // lower.
    const wpPoint& first = points.front();
    const wpPoint& last = points.back();
    if (last.y < first.y) {
        upper = last;
        lower = first;
    } else {
        upper = first;
        lower = last;
    }
}

}  // namespace

CXLaneShape::CXLaneShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CCompositeShape(nodeIndex, playerID, context) {
    factorySet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRulepenFactorySet>(&hostContext_, "");
    // The window's edge lines and the grid conversions take their width and height from this
    // rectangle.
    drawState_.videoRect = NodeScreenRect();
    for (int kind = 0; kind < kLaneLineKinds; ++kind) {
        // Turns the table round, so that KindOf finds the slot index from a marked name.
        laneKinds_.emplace(kLaneLineNames[kind], kind);
    }
    Refresh();
}

CXLaneShape::~CXLaneShape() = default;

// The edge lines stand in for a boundary where a drawn line ends at the window's side. They are in
// window coordinates, which start at 0, and lie one pixel inside: x = 1 here and x = width - 1 on
// the right.
PointList CXLaneShape::LeftWindowEdge() const {
    const float height = RectHeight(drawState_.videoRect);
    return PointList{wpPoint{1, 0}, wpPoint{1, height}};
}

PointList CXLaneShape::RightWindowEdge() const {
    const float width = RectWidth(drawState_.videoRect);
    const float height = RectHeight(drawState_.videoRect);
    return PointList{wpPoint{width - 1, 0}, wpPoint{width - 1, height}};
}

// --- IRulepen ---

bool CXLaneShape::Init(const char* markedName, const char*, const char*) {
    // Data and param are ignored here, since the elements are added one by one through
    // AddSubShape.
    markedName_ = markedName != nullptr ? markedName : "";
    return true;
}

bool CXLaneShape::Select(bool selected) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (LaneRecord& lane : laneList_) {
        if (lane.right != nullptr) {
            lane.right->Select(selected);
        }
        lane.left->Select(selected);
        for (LaneLineSlot& slot : lane.slots) {
            // A line that is not configured still waits to be drawn and is left out of the
            // selection.
            if (slot.line != nullptr && slot.configured) {
                slot.line->Select(selected);
            }
        }
    }
    return true;
}

bool CXLaneShape::Detach() {
    {
        // The lock has a scope of its own, so that the mutex is released before the base call
        // below may destroy it along with the shape.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (LaneRecord& lane : laneList_) {
            DetachLane(lane);
        }
        laneList_.clear();
        linePositions_.clear();
        activeChild_ = nullptr;
        laneDragging_ = false;
    }
    // The base may delete this shape: nothing of it is used afterwards.
    return CRulepen::Detach();
}

void CXLaneShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    // Other event types are not passed on to the active element.
    if (eventType == 0 && activeChild_ != nullptr) {
        activeChild_->NotifyState(0, preState, curState, rect);
    }
}

// --- the elements ---

int CXLaneShape::KindOf(const std::string& name) const {
    auto found = laneKinds_.find(name);
    return found == laneKinds_.end() ? -1 : found->second;
}

// Returns null without a factory. The static cast relies on the factory's shapes deriving from
// CRulepen; callers then check for the concrete type they need with a dynamic cast.
CRulepen* CXLaneShape::CreateElement(const char* type) {
    if (!factorySet_ || factorySet_->CreateShape.empty()) {
        return nullptr;
    }
    IRulepen* shape = factorySet_->CreateShape(type, nodeIndex_, playerID_, &hostContext_);
    return shape != nullptr ? static_cast<CRulepen*>(shape) : nullptr;
}

// Boundaries are recognised by their two names and lane lines by the table; any other name gives
// null and changes nothing.
CRulepen* CXLaneShape::AddSubShape(const char* markedName, const char* data, const char* param, int id) {
    const std::string name = markedName != nullptr ? markedName : "";
    if (name == kLeftName || name == kRightName) {
        return AddBoundary(name, data, param, id);
    }
    const int kind = KindOf(name);
    if (kind < 0) {
        return nullptr;
    }
    return AddLaneLine(name, kind, data, param, id);
}

// The elements lock their own mutex and then call the hooks, which take the lane set's. So the
// lane set never calls an element operation that locks (Init, Redraw) while holding its own mutex.
CRulepen* CXLaneShape::AddBoundary(const std::string& name, const char* data, const char* param, int id) {
    const bool right = name == kRightName;
    // A right boundary needs a lane waiting for it; without one nothing is made.
    if (right && !LastLaneWaitsForRight()) {
        return nullptr;
    }
    auto* boundary = dynamic_cast<CArrowLineShape*>(CreateElement("ArrowLineShape"));
    if (boundary == nullptr) {
        return nullptr;
    }
    // The hooks are set before Init because loading may already call them. At that moment the
    // boundary is not yet in laneList_, so CheckBoundaryPoints finds no lane for it and lets its
    // points pass.
    boundary->PointsChangedHook = CMultiPointShape::PointsCheck(this, &CXLaneShape::CheckBoundaryPoints);
    boundary->PointsCommitHook = CMultiPointShape::PointsCommit(this, &CXLaneShape::BoundaryChanged);
    boundary->ShapeHooks().MoveVetoHook = MoveHook(this, &CXLaneShape::BoundaryMoved);
    boundary->ShapeHooks().ResizeVetoHook = ResizeHook(this, &CXLaneShape::BoundaryEndDragged);
    boundary->ArrowChangedHook = CArrowLineShape::ArrowChanged(this, &CXLaneShape::ReportLaneLines);
    boundary->ShapeHooks().EventTakenHook = ChildTakenHook();
    boundary->SetEventName(eventName_);
    boundary->SetShapeID(id);
    boundary->ApplyStyleText(param);
    // The lane checks compare boundaries of exactly two points, and fitting a dragged line end
    // looks at the first segment alone.
    boundary->SetMaxPointCount(2);
    boundary->Init(name.c_str(), data, param);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (right) {
        laneList_.back().right = boundary;
    } else {
        // A left boundary opens a new lane at the end of the list, and the next right boundary
        // completes it. The elements therefore have to arrive in the order left, right, left,
        // right.
        LaneRecord lane;
        lane.left = boundary;
        laneList_.push_back(lane);
    }
    activeChild_ = boundary;
    return boundary;
}

// Looks at the last lane only, because a right boundary joins the left one added just before it.
// For left A, left B, right C, the pair is B and C.
bool CXLaneShape::LastLaneWaitsForRight() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return !laneList_.empty() && laneList_.back().right == nullptr;
}

// Picks the lane whose left boundary has the ID in the param, and failing that the first lane
// whose slot of this kind is free. With two lanes and no IDs, the first "ForLine" goes to lane
// one, the second to lane two, and a third gets null. A lane found by ID may already hold a line,
// which is then used again. The pointer leads into laneList_ and is good only while that lane
// stays there.
CXLaneShape::LaneLineSlot* CXLaneShape::SlotForLine(int kind, const char* param) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LaneRecord* chosen = nullptr;
    int laneID = 0;
    if (LaneIDOf(param, laneID)) {
        for (LaneRecord& lane : laneList_) {
            if (lane.left->ShapeID() == laneID) {
                chosen = &lane;
                break;
            }
        }
    }
    if (chosen == nullptr) {
        for (LaneRecord& lane : laneList_) {
            if (lane.slots[static_cast<size_t>(kind)].line == nullptr) {
                chosen = &lane;
                break;
            }
        }
    }
    if (chosen == nullptr) {
        return nullptr;
    }
    LaneLineSlot& slot = chosen->slots[static_cast<size_t>(kind)];
    if (slot.line == nullptr) {
        slot.line = dynamic_cast<CLineShape*>(CreateElement("LineShape"));
        if (slot.line == nullptr) {
            return nullptr;
        }
    }
    return &slot;
}

CRulepen* CXLaneShape::AddLaneLine(const std::string& name, int kind, const char* data, const char* param, int id) {
    LaneLineSlot* slot = SlotForLine(kind, param);
    if (slot == nullptr) {
        return nullptr;
    }
    CLineShape* line = slot->line;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        slot->kind = kind;
        // Without data the line waits for the user: it keeps its slot and takes mouse events, but
        // is not selected with its lane, reported or fitted until LaneLineDrawn sets the flag.
        slot->configured = !IsEmptyText(data);
    }
    line->ShapeHooks().MoveVetoHook = MoveHook(this, &CXLaneShape::LaneLineMoved);
    line->ShapeHooks().ResizeVetoHook = ResizeHook(this, &CXLaneShape::LaneLineEndDragged);
    line->ShapeHooks().PointAddedHook = ShapeHook(this, &CXLaneShape::LaneLineDrawn);
    line->ShapeHooks().EventTakenHook = ChildTakenHook();
    line->SetEventName(eventName_);
    // A line of the first six kinds loaded from data fits itself onto the boundaries here.
    line->Init(name.c_str(), data, param);
    line->SetShapeID(id);
    line->ApplyStyleText(param);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (kind == kStayBoundaryKind && slot->configured) {
        // A stay line must touch both boundaries of its lane.
        LaneRecord* lane = LaneOfLine(line, nullptr);
        // These are the points after Init has fitted them. A lane without a right boundary yields
        // an empty list for the second test.
        const PointList& points = line->Points();
        if (lane == nullptr || !PolylinesCross(points, PointsOf(lane->left), false) ||
            !PolylinesCross(points, PointsOf(lane->right), false)) {
            // Emptying the slot lets a later call add a line of this kind to the lane.
            DetachLine(*slot);
            return nullptr;
        }
    }
    activeChild_ = line;
    return line;
}

// A line that still waits to be drawn is not found here, whereas DeleteSubShape does reach it.
CRulepen* CXLaneShape::FindSubShape(int shapeID) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (LaneRecord& lane : laneList_) {
        if (lane.left == nullptr || lane.right == nullptr) {
            return nullptr;
        }
        if (lane.left->ShapeID() == shapeID) {
            return lane.left;
        }
        if (lane.right->ShapeID() == shapeID) {
            return lane.right;
        }
        for (LaneLineSlot& slot : lane.slots) {
            if (slot.line != nullptr && slot.configured && slot.line->ShapeID() == shapeID) {
                return slot.line;
            }
        }
    }
    return nullptr;
}

// Has to run before the element's Detach, which may delete it. A position left behind under the
// old pointer could otherwise be taken for that of a new element at the same address, and
// activeChild_ would dangle.
void CXLaneShape::Forget(CRulepen* element) {
    if (activeChild_ == element) {
        activeChild_ = nullptr;
        laneDragging_ = false;
    }
    linePositions_.erase(element);
}

void CXLaneShape::DetachLine(LaneLineSlot& slot) {
    CLineShape* line = slot.line;
    // The slot is cleared before Detach, so a call that comes back in meanwhile no longer finds
    // the line.
    slot = LaneLineSlot{};
    if (line != nullptr) {
        Forget(line);
        line->Detach();
    }
}

// Takes the lines off first, then the right and the left boundary. The record itself stays in the
// list with null pointers, so the caller has to erase it or clear the list under the same lock.
void CXLaneShape::DetachLane(LaneRecord& lane) {
    for (LaneLineSlot& slot : lane.slots) {
        DetachLine(slot);
    }
    for (CArrowLineShape** boundary : {&lane.right, &lane.left}) {
        CArrowLineShape* shape = *boundary;
        *boundary = nullptr;
        if (shape != nullptr) {
            Forget(shape);
            shape->Detach();
        }
    }
}

// Deleting either boundary removes the whole lane with its lines, as a lane cannot stand on one
// side; deleting a line empties just its slot.
bool CXLaneShape::DeleteSubShape(int shapeID) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto lane = laneList_.begin(); lane != laneList_.end(); ++lane) {
        const bool boundary = lane->left->ShapeID() == shapeID ||
                              (lane->right != nullptr && lane->right->ShapeID() == shapeID);
        if (boundary) {
            DetachLane(*lane);
            // Erasing ends the use of the iterator, hence the return right after it.
            laneList_.erase(lane);
            return true;
        }
        for (LaneLineSlot& slot : lane->slots) {
            if (slot.line != nullptr && slot.line->ShapeID() == shapeID) {
                DetachLine(slot);
                return true;
            }
        }
    }
    return false;
}

// Leaves position untouched when the line has no record, as with a loaded line that could not be
// fitted.
bool CXLaneShape::PositionOf(const CRulepen* line, LinePosition& position) const {
    auto found = linePositions_.find(line);
    if (found == linePositions_.end()) {
        return false;
    }
    position = found->second;
    return true;
}

// This lookup and the two after it take no lock: their callers hold mutex_ and use the returned
// pointer while they still hold it. The null test matters, since a null boundary would otherwise
// match any lane whose right side is missing.
CXLaneShape::LaneRecord* CXLaneShape::LaneOfBoundary(const CRulepen* boundary) {
    for (LaneRecord& lane : laneList_) {
        if (boundary != nullptr && (lane.left == boundary || lane.right == boundary)) {
            return &lane;
        }
    }
    return nullptr;
}

CXLaneShape::LaneRecord* CXLaneShape::LaneOfBoundaryID(int shapeID) {
    for (LaneRecord& lane : laneList_) {
        if (lane.left->ShapeID() == shapeID || (lane.right != nullptr && lane.right->ShapeID() == shapeID)) {
            return &lane;
        }
    }
    return nullptr;
}

// The marked name gives the slot index, so just one slot per lane is compared. A line whose name
// is not in the table belongs to no lane.
CXLaneShape::LaneRecord* CXLaneShape::LaneOfLine(const CRulepen* line, int* kind) {
    const int found = line != nullptr ? KindOf(line->MarkedName()) : -1;
    if (found < 0) {
        return nullptr;
    }
    for (LaneRecord& lane : laneList_) {
        if (lane.slots[static_cast<size_t>(found)].line == line) {
            if (kind != nullptr) {
                *kind = found;
            }
            return &lane;
        }
    }
    return nullptr;
}

int CXLaneShape::VideoWidth() const {
    return static_cast<int>(RectWidth(drawState_.videoRect));
}

int CXLaneShape::VideoHeight() const {
    return static_cast<int>(RectHeight(drawState_.videoRect));
}

// --- page events ---

void CXLaneShape::SendElementEvent(CRulepen* element, int eventType, int preState, int curState) {
    // A null element is permitted, so ReportLane can pass a right boundary that is not there yet.
    if (element == nullptr) {
        return;
    }
    const PointList& points = element->Points();
    // Type 0 is the event that carries the points, and without points there is nothing to report.
    // Other types, such as the 1 sent when a lane drag starts, go out without data.
    if (eventType == 0 && points.empty()) {
        return;
    }
    Json::Value params(Json::objectValue);
    params["eventName"] = eventName_;
    params["eventType"] = eventType;
    params["markedName"] = element->MarkedName();
    params["shapeType"] = element->MarkedName();
    params["shapeID"] = IntToText(element->ShapeID());
    params["preState"] = preState;
    params["curState"] = curState;
    if (eventType == 0) {
        Json::Value data(Json::arrayValue);
        for (const wpPoint& point : points) {
            data.append(GridPair(GridValue(point.x, VideoWidth()), GridValue(point.y, VideoHeight())));
        }
        params["data"] = data;
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

// Sends the points of both boundaries and of the configured lines, given the ID of either
// boundary. It follows changes that touch the whole lane: a finished lane drag, or an exchange of
// the two sides while the right one is drawn.
void CXLaneShape::ReportLane(int shapeID) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LaneRecord* lane = LaneOfBoundaryID(shapeID);
    if (lane == nullptr) {
        return;
    }
    SendElementEvent(lane->left, 0, 3, 4);
    SendElementEvent(lane->right, 0, 3, 4);
    for (LaneLineSlot& slot : lane->slots) {
        if (slot.line != nullptr && slot.configured) {
            SendElementEvent(slot.line, 0, 3, 4);
        }
    }
}

// Called when a boundary's arrow changes. Only the lane's lines are sent, with states 5 and 3; the
// boundary itself is not.
void CXLaneShape::ReportLaneLines(int shapeID) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LaneRecord* lane = LaneOfBoundaryID(shapeID);
    if (lane == nullptr) {
        return;
    }
    for (LaneLineSlot& slot : lane->slots) {
        if (slot.line != nullptr && slot.configured) {
            SendElementEvent(slot.line, 0, 5, 3);
        }
    }
}

// --- boundary hooks ---

bool CXLaneShape::CheckBoundaryPoints(const PointList& proposed, CRulepen* boundary, bool drawing) {
    // Tells whether a boundary may take the proposed points. A pair of two-point boundaries must
    // not cross, must pass IsLaneConvex and must have the right one on the right of the left.
    // While drawing, a wrong side is cured by exchanging the two point lists; at other times it is
    // refused. A boundary that is in no lane yet is not restricted.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LaneRecord* lane = LaneOfBoundary(boundary);
    if (lane == nullptr) {
        return true;
    }
    // The caller's list is the boundary's own, which a swap replaces: work on a copy.
    const PointList points = proposed;
    if (lane->left == boundary) {
        if (lane->right == nullptr) {
            return true;
        }
        const PointList right = lane->right->Points();
        if (right.empty()) {
            // The right boundary exists but has no points yet. Until it gets some, a complete left
            // one may not be changed, except while it is being drawn itself.
            return !(points.size() >= 2 && !drawing);
        }
        if (PolylinesCross(points, right, false)) {
            return false;
        }
        if (points.size() == 2 && right.size() == 2) {
            if (!IsLaneConvex(points, right)) {
                return false;
            }
            if (IsRightOfLeft(points, right)) {
                return true;
            }
            if (!drawing) {
                return false;
            }
            lane->right->SetPoints(points);
            lane->left->SetPoints(right);
        }
        return true;
    }
    const PointList left = lane->left->Points();
    if (left.empty() || points.empty()) {
        return true;
    }
    if (points.size() == 1) {
        // The first point of a right boundary may not lie on the left one, as the two would then
        // touch whatever the second point is.
        return !(left.size() >= 2 && IsNearSegment(points[0], left[0], left[1]));
    }
    if (left.size() >= 2) {
        if (PolylinesCross(left, points, false) || !IsLaneConvex(left, points)) {
            return false;
        }
        if (IsRightOfLeft(left, points)) {
            return true;
        }
        if (!drawing) {
            return false;
        }
        // The shapes keep their IDs and trade places: the right shape takes the old left points
        // and the left shape the newly drawn ones. Both lists are copies, so the first call cannot
        // disturb the second. The report follows because both boundaries have changed.
        lane->right->SetPoints(left);
        lane->left->SetPoints(points);
        ReportLane(boundary->ShapeID());
    }
    return true;
}

void CXLaneShape::BoundaryChanged(CRulepen* boundary, const PointList& points) {
    // The fit works on its own copy of the points. Its result is dropped: when it stops early,
    // lines already fitted keep their new points and the rest stay where they were.
    RefitLaneLines(PointList(points), boundary);
}

// Returns 1 when the clamped move comes to nothing in both directions and 2 otherwise. The
// boundary itself is not moved here; only the line ends attached to it are.
int CXLaneShape::BoundaryMoved(CRulepen* boundary, wpRect*, PointList&, wpPoint from, wpPoint to) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (LaneRecord& lane : laneList_) {
        const bool isLeft = lane.left == boundary;
        if (!isLeft && lane.right != boundary) {
            continue;
        }
        const LaneDelta delta = ClampLaneDelta(VideoWidth(), VideoHeight(), boundary->Points(), from, to);
        if (delta.dx == 0 && delta.dy == 0) {
            return 1;
        }
        for (LaneLineSlot& slot : lane.slots) {
            if (slot.line == nullptr || !slot.configured) {
                continue;
            }
            PointList points = slot.line->Points();
            // Point 0 of a lane line sits on the left boundary and point 1 on the right. If the
            // left one moves by (5, -3), a line from (100, 200) to (400, 210) becomes (105, 197)
            // to (400, 210). The other end stays with its own boundary.
            const size_t end = isLeft ? 0 : 1;
            if (points.size() > end) {
                points[end].x += static_cast<float>(delta.dx);
                points[end].y += static_cast<float>(delta.dy);
                slot.line->SetPoints(points);
            }
        }
    }
    return 2;
}

// Adds no veto of its own; whether the new points suit the lane is judged in CheckBoundaryPoints.
int CXLaneShape::BoundaryEndDragged(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint&) {
    return 2;
}

// Puts the ends of the configured lines back onto the boundaries after one of them has changed.
// The given points are used for that boundary in place of its stored ones. It returns false at the
// first lane whose sides cross or the first end that finds no place, and lines after that point
// are not touched.
bool CXLaneShape::RefitLaneLines(const PointList& points, CRulepen* boundary) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (LaneRecord& lane : laneList_) {
        const PointList left = lane.left == boundary ? points : PointsOf(lane.left);
        // With boundary null, a lane that has no right side would compare equal, and the given
        // points would be taken for it.
        const PointList right = lane.right == boundary && boundary != nullptr ? points : PointsOf(lane.right);
        if (PolylinesCross(left, right, true)) {
            return false;
        }
        for (LaneLineSlot& slot : lane.slots) {
            if (slot.line == nullptr || !slot.configured) {
                continue;
            }
            const PointList cur = slot.line->Points();
            if (cur.size() < 2) {
                continue;  // nothing to fit
            }
            // Creates a default record when the line has none yet, so a line without a known
            // position can be fitted as well.
            LinePosition& position = linePositions_[slot.line];
            wpPoint k = PointAtPosition(left, LineThroughPolyline(cur[0], cur[1], left), position.leftPos);
            if (IsNoPoint(k)) {
                return false;
            }
            // This end was resting on the window's edge because the line did not reach the
            // boundary. If the line now crosses the boundary, the end is attached there and its
            // new position recorded; otherwise it stays where it is.
            if (position.leftPos == kOnWindowEdge) {
                const wpPoint crossing = SegmentCrossing(cur[0], cur[1], left);
                if (!IsNoPoint(crossing)) {
                    k = crossing;
                    position.leftPos =
                        PositionOnBoundary(left, crossing, LeftWindowEdge(), RightWindowEdge());
                } else {
                    k = cur[0];
                }
            }
            wpPoint w = PointAtPosition(right, LineThroughPolyline(cur[0], cur[1], right), position.rightPos);
            // The edge case is settled before the test for no point, so an end resting on the
            // window's edge can keep its place even when PointAtPosition finds none.
            if (position.rightPos == kOnWindowEdge) {
                const wpPoint crossing = SegmentCrossing(cur[0], cur[1], right);
                if (!IsNoPoint(crossing)) {
                    w = crossing;
                    position.rightPos =
                        PositionOnBoundary(right, crossing, LeftWindowEdge(), RightWindowEdge());
                } else {
                    w = cur[1];
                }
            }
            if (IsNoPoint(w)) {
                return false;
            }
            slot.line->SetPoints(PointList{k, w});
        }
    }
    return true;
}

// --- lane-line hooks ---

int CXLaneShape::LaneLineMoved(CRulepen* line, wpRect*, PointList& points, wpPoint from, wpPoint to) {
    // Returns 1 to refuse the move and 3 once the new points have been set here. The line is
    // shifted as a whole and then refitted to both boundaries, so its length may change; a shift
    // that misses either boundary is refused.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LaneRecord* lane = LaneOfLine(line, nullptr);
    if (lane == nullptr || points.size() < 2) {
        return 1;
    }
    // The move is cut to whole pixels toward zero: 3.7 becomes 3 and -3.7 becomes -3.
    const float dx = static_cast<float>(static_cast<int>(to.x - from.x));
    const float dy = static_cast<float>(static_cast<int>(to.y - from.y));
    const wpPoint a{points[0].x + dx, points[0].y + dy};
    const wpPoint b{points[1].x + dx, points[1].y + dy};
    const PointList& left = PointsOf(lane->left);
    const PointList& right = PointsOf(lane->right);
    const wpPoint crossLeft = LineThroughPolyline(a, b, left);
    const wpPoint crossRight = LineThroughPolyline(a, b, right);
    if (IsNoPoint(crossLeft) || IsNoPoint(crossRight)) {
        return 1;
    }
    linePositions_[line] =
        LinePosition{PositionOnBoundary(left, crossLeft, LeftWindowEdge(), RightWindowEdge()),
                     PositionOnBoundary(right, crossRight, LeftWindowEdge(), RightWindowEdge())};
    line->SetPoints(PointList{crossLeft, crossRight});
    return 3;
}

// Replaces the loaded points by one on each boundary and records both positions. Where the line
// misses a boundary, the end goes to that boundary's first point with position 0, so such a line
// is still kept.
void CXLaneShape::FitLoadedLine(LaneRecord& lane, CRulepen* line, PointList& points) {
    const PointList& left = PointsOf(lane.left);
    const PointList& right = PointsOf(lane.right);
    // Without two points of the line and of each boundary there is nothing to fit: the line keeps
    // its points and gets no position.
    if (points.size() < 2 || left.size() < 2 || right.size() < 2) {
        return;
    }
    const PointList cur{points[0], points[1]};
    LinePosition position;
    wpPoint first = LineThroughPolyline(cur[0], cur[1], left);
    if (IsNoPoint(first)) {
        first = left[0];
        position.leftPos = 0;
    } else {
        position.leftPos = PositionOnBoundary(left, first, LeftWindowEdge(), RightWindowEdge());
    }
    wpPoint second = LineThroughPolyline(cur[0], cur[1], right);
    if (IsNoPoint(second)) {
        second = right[0];
        position.rightPos = 0;
    } else {
        position.rightPos = PositionOnBoundary(right, second, LeftWindowEdge(), RightWindowEdge());
    }
    points = PointList{first, second};
    linePositions_[line] = position;
}

// Returns 1 to refuse the drag and 2 to accept it. An accepted end slides along its boundary
// instead of following the pointer freely.
int CXLaneShape::LaneLineEndDragged(CRulepen* line, wpRect*, PointList& points, wpPoint dragged,
                                    wpPoint& position) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    LaneRecord* lane = LaneOfLine(line, nullptr);
    if (lane == nullptr) {
        return 1;
    }
    // Two empty points are the signal of a line being loaded from data rather than dragged: both
    // ends are fitted at once.
    if (IsNoPoint(dragged) && IsNoPoint(position)) {
        FitLoadedLine(*lane, line, points);
        return 2;
    }
    if (points.size() < 2) {
        return 1;
    }
    const PointList& left = PointsOf(lane->left);
    const PointList& right = PointsOf(lane->right);
    size_t end = 0;
    const PointList* boundary = nullptr;
    // The comparison is exact, so dragged has to be an unchanged copy of one of the line's points.
    // A match with neither end is refused.
    if (dragged.x == points[0].x && dragged.y == points[0].y) {
        boundary = &left;
        end = 0;
    } else if (dragged.x == points[1].x && dragged.y == points[1].y) {
        boundary = &right;
        end = 1;
    } else {
        return 1;
    }
    if (boundary->size() < 2) {
        return 1;
    }
    const PointList firstSegment{(*boundary)[0], (*boundary)[1]};
    // The line from the pointer to the other end decides the place. With a boundary from (100, 0)
    // to (100, 400), the other end at (300, 200) and the pointer at (80, 100), the dragged end
    // lands at about (100, 109.1).
    const wpPoint crossing = LineThroughPolyline(position, points[1 - end], firstSegment);
    if (IsNoPoint(crossing)) {
        return 1;
    }
    points[end] = crossing;
    // The caller's pointer position is replaced as well, so that it goes on with the fitted point.
    position = crossing;
    LinePosition& recorded = linePositions_[line];
    const float place = PositionOnBoundary(*boundary, crossing, LeftWindowEdge(), RightWindowEdge());
    (end == 0 ? recorded.leftPos : recorded.rightPos) = place;
    return 2;
}

// Reports the section of a drawn line that falls into one lane. If the slot holds a line, its ID
// is enough and no points are sent. Otherwise the ID is "0" and the two points go along on the
// grid, as no shape holds them.
void CXLaneShape::SendCutEvent(const LaneRecord& lane, const LaneLineSlot& slot, const wpPoint& left,
                               const wpPoint& right) {
    Json::Value params(Json::objectValue);
    params["eventName"] = eventName_;
    params["eventType"] = 0;
    params["markedName"] = markedName_;
    params["shapeType"] = markedName_;
    params["preState"] = 0;
    Json::Value laneID(Json::objectValue);
    // The same key that LaneIDOf reads from a param, so a line added with this object as its param
    // finds its way back to the lane.
    laneID["leftLaneShapeID"] = IntToText(lane.left->ShapeID());
    params["eventParam"] = laneID;
    if (slot.line != nullptr) {
        params["shapeID"] = IntToText(slot.line->ShapeID());
        params["curState"] = 3;
    } else {
        params["shapeID"] = "0";
        params["curState"] = 0;
        Json::Value data(Json::arrayValue);
        for (const wpPoint& point : {left, right}) {
            data.append(GridPair(RoundedGridValue(point.x, VideoWidth()), RoundedGridValue(point.y, VideoHeight())));
        }
        params["data"] = data;
    }
    SendVideoAnalyzeConfig(&hostContext_, params);
}

// Cuts one drawn line into a section for each lane it spans. Lanes it misses are skipped, and
// those that still wait for a line of this kind are asked to draw again. Returns 0 when there are
// fewer than two points or the kind is unknown, and 1 otherwise.
int CXLaneShape::LaneLineDrawn(CRulepen* drawn) {
    std::unique_lock<std::recursive_mutex> lock(mutex_);
    const PointList& drawnPoints = PointsOf(drawn);
    const int kind = drawn != nullptr ? KindOf(drawn->MarkedName()) : -1;
    if (drawnPoints.size() < 2 || kind < 0) {
        return 0;
    }
    // Copied because the drawn line may itself be in one of the slots, and setting its section
    // below would replace the list that is being read.
    const wpPoint s0 = drawnPoints[0];
    const wpPoint s1 = drawnPoints[1];
    for (LaneRecord& lane : laneList_) {
        const PointList& left = PointsOf(lane.left);
        const PointList& right = PointsOf(lane.right);
        if (left.size() < 2 || right.size() < 2) {
            continue;
        }
        bool leftOnEdge = false;
        wpPoint p = SegmentCrossing(s0, s1, left);
        // The section starts at the left boundary, or at the window's left edge if the line does
        // not reach that boundary. With sides at x = 100 and x = 400, a line from (50, 200) to
        // (450, 200) is cut to (100, 200) and (400, 200).
        if (IsNoPoint(p) || !InSegmentBox(left, p)) {
            p = EdgeCrossing(s0, s1, LeftWindowEdge());
            if (IsNoPoint(p)) {
                continue;
            }
            leftOnEdge = true;
        }
        wpPoint w = SegmentCrossing(s0, s1, right);
        if (IsNoPoint(w) || !InSegmentBox(right, w)) {
            // At most one end may rest on the window's edge; a line that meets neither boundary
            // does not belong to the lane.
            if (leftOnEdge) {
                continue;
            }
            w = EdgeCrossing(s0, s1, RightWindowEdge());
            if (IsNoPoint(w)) {
                continue;
            }
        }
        LaneLineSlot& slot = lane.slots[static_cast<size_t>(kind)];
        if (slot.line != nullptr) {
            // The points are stored before the event goes out, since the event then names only the
            // line and not its place.
            slot.line->SetPoints(PointList{p, w});
            slot.configured = true;
        }
        SendCutEvent(lane, slot, p, w);
        if (slot.line != nullptr) {
            linePositions_[slot.line] =
                LinePosition{PositionOnBoundary(left, p, LeftWindowEdge(), RightWindowEdge()),
                             PositionOnBoundary(right, w, LeftWindowEdge(), RightWindowEdge())};
        }
    }
    // A line of this kind in a lane the drawn line did not cross is to be drawn again. Redraw
    // locks the line: the lane set's mutex is released first.
    std::vector<CLineShape*> again;
    // Runs after the loop above, when the lanes that received a section are already marked as
    // configured.
    for (LaneRecord& lane : laneList_) {
        LaneLineSlot& slot = lane.slots[static_cast<size_t>(kind)];
        if (slot.line != nullptr && !slot.configured) {
            again.push_back(slot.line);
        }
    }
    lock.unlock();
    for (CLineShape* line : again) {
        line->Redraw();
    }
    return 1;
}

// --- lane drags ---

void CXLaneShape::MoveLane(CRulepen* element, wpPoint from, wpPoint to) {
    // Moves both boundaries of a complete lane together and then refits its lines. The caller
    // holds mutex_.
    LaneRecord* lane = nullptr;
    for (LaneRecord& candidate : laneList_) {
        if (candidate.right != nullptr && element != nullptr &&
            (candidate.left == element || candidate.right == element)) {
            lane = &candidate;
            break;
        }
    }
    if (lane == nullptr) {
        return;
    }
    PointList left = lane->left->Points();
    PointList right = lane->right->Points();
    const LaneDelta leftDelta = ClampLaneDelta(VideoWidth(), VideoHeight(), left, from, to);
    const LaneDelta rightDelta = ClampLaneDelta(VideoWidth(), VideoHeight(), right, from, to);
    // Each side is clamped on its own. If either cannot move at all, the whole lane stays, as the
    // sides would otherwise drift apart.
    if ((leftDelta.dx == 0 && leftDelta.dy == 0) || (rightDelta.dx == 0 && rightDelta.dy == 0)) {
        return;
    }
    const wpRect bounds{0, 0, drawState_.videoRect.right, drawState_.videoRect.bottom};
    // The shift is made on copies, so a point that would leave the inset window ends the move with
    // nothing changed on either side.
    for (auto [points, delta] : {std::pair<PointList*, LaneDelta>{&left, leftDelta}, {&right, rightDelta}}) {
        for (wpPoint& point : *points) {
            point.x += static_cast<float>(delta.dx);
            point.y += static_cast<float>(delta.dy);
            if (IsOutsideInset(bounds, point, 1)) {
                return;
            }
        }
    }
    lane->left->SetPoints(left);
    lane->right->SetPoints(right);
    // One call serves both sides: the right boundary's new points are already stored and are read
    // from there.
    RefitLaneLines(left, lane->left);
}

// --- window events ---

bool CXLaneShape::SearchHit(WinEventArgs* event, int* bid, int* rank, AcceptOperation accept, HitMode mode) {
    // Shared by the four Accept calls, which pass the matching member function and hold mutex_.
    // Within a lane the left boundary is asked first, then the right, then the lines, and the
    // first hit wins. The hit becomes activeChild_, the target of the next On call.
    for (LaneRecord& lane : laneList_) {
        if (mode == HitMode::kPointer && lane.left->EditState() > 7 && lane.right != nullptr &&
            lane.right->EditState() < 8) {
            continue;  // its right boundary is being drawn: the moves go to it directly
        }
        std::vector<CRulepen*> elements{lane.left};
        if (lane.right != nullptr) {
            elements.push_back(lane.right);
        }
        for (LaneLineSlot& slot : lane.slots) {
            // Lines not yet configured are asked as well, because they need the mouse to be drawn.
            if (slot.line != nullptr) {
                elements.push_back(slot.line);
            }
        }
        for (CRulepen* element : elements) {
            int elementBid = 0;
            int elementRank = 0;
            // An element that accepts with a rank of 4 or less is not taken as hit, and the search
            // goes on.
            if (!(element->*accept)(0, event, &elementBid, &elementRank) || elementRank <= kPlainBid) {
                continue;
            }
            SelectForHit(lane, element, mode);
            activeChild_ = element;
            if (bid != nullptr) {
                *bid = kLaneBid;
            }
            if (rank != nullptr) {
                *rank = elementRank;
            }
            return true;
        }
        // Tried once none of this lane's own elements is hit, but before the next lane is
        // searched. Where lanes overlap, the inside of an earlier one therefore goes before the
        // elements of a later one.
        if (mode == HitMode::kPress && StartLaneDrag(lane, event, bid)) {
            return true;
        }
    }
    return false;
}

// A lane line is selected alone. A boundary brings its partner along, and the right one also the
// configured lines; on release a boundary changes nothing in the selection.
void CXLaneShape::SelectForHit(LaneRecord& lane, CRulepen* element, HitMode mode) {
    const bool boundary = element == lane.left || element == lane.right;
    if (!boundary) {
        element->Select(true);
        return;
    }
    if (mode == HitMode::kRelease) {
        return;
    }
    lane.left->Select(true);
    if (lane.right != nullptr) {
        lane.right->Select(true);
    }
    if (element == lane.right) {
        for (LaneLineSlot& slot : lane.slots) {
            if (slot.line != nullptr && slot.configured) {
                slot.line->Select(true);
            }
        }
    }
}

// Begins a drag of the whole lane when the press lies between two boundaries that both have an
// edit state above 7. The left boundary stands for the lane in activeChild_ until the release.
bool CXLaneShape::StartLaneDrag(LaneRecord& lane, WinEventArgs* event, int* bid) {
    if (lane.right == nullptr || lane.left->EditState() <= 7 || lane.right->EditState() <= 7) {
        return false;
    }
    const PointList& left = lane.left->Points();
    const PointList& right = lane.right->Points();
    if (left.empty()) {
        return false;
    }
    // The outline goes down the left side and back up the right one, so it does not cross itself
    // when both run the same way. Sides (100, 0), (100, 400) and (300, 0), (300, 400) give 100,0
    // then 100,400 then 300,400 then 300,0 and back to 100,0.
    PointList area = left;
    area.insert(area.end(), right.rbegin(), right.rend());
    area.push_back(left.front());
    const wpPoint point{static_cast<float>(event->x), static_cast<float>(event->y)};
    if (!PointInPolygon(area, point)) {
        return false;
    }
    lane.left->Select(true);
    lane.right->Select(true);
    SendElementEvent(lane.left, 1, 3, 4);
    activeChild_ = lane.left;
    // The first MoveLane measures from here.
    drawState_.anchorPoint = point;
    laneDragging_ = true;
    if (bid != nullptr) {
        *bid = kLaneBid;
    }
    return true;
}

bool CXLaneShape::AcceptLButtonDown(int, WinEventArgs* event, int* bid, int* rank) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Only the press asks whether the set is shown and enabled; the other Accept calls do not.
    if (event == nullptr || !drawState_.shown || !enabled_) {
        return false;
    }
    return SearchHit(event, bid, rank, &Foundation::IWinEventHandler::AcceptLButtonDown, HitMode::kPress);
}

bool CXLaneShape::AcceptKind11(int, WinEventArgs* event, int* bid, int* rank) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (event == nullptr) {
        return false;
    }
    // Kept for Draw, which runs the joining lines of an unfinished lane to this point.
    pointerPoint_ = wpPoint{static_cast<float>(event->x), static_cast<float>(event->y)};
    return SearchHit(event, bid, rank, &Foundation::IWinEventHandler::AcceptKind11, HitMode::kPointerPress);
}

bool CXLaneShape::AcceptMouseMove(int, WinEventArgs* event, int* bid, int* rank) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (event == nullptr) {
        return false;
    }
    pointerPoint_ = wpPoint{static_cast<float>(event->x), static_cast<float>(event->y)};
    // While a lane is dragged the moves belong to it, so the elements are not asked and the rank
    // is left unset.
    if (laneDragging_) {
        if (bid != nullptr) {
            *bid = kDragBid;
        }
        return true;
    }
    // The joining lines of a lane whose right boundary is still open follow the pointer.
    for (const LaneRecord& lane : laneList_) {
        if (lane.right != nullptr && lane.right->Points().size() < 2) {
            RepaintWindowOverlay(display_.get(), nodeIndex_);
            break;
        }
    }
    return SearchHit(event, bid, rank, &Foundation::IWinEventHandler::AcceptMouseMove, HitMode::kPointer);
}

bool CXLaneShape::AcceptLButtonUp(int, WinEventArgs* event, int* bid, int* rank) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (event == nullptr) {
        return false;
    }
    if (SearchHit(event, bid, rank, &Foundation::IWinEventHandler::AcceptLButtonUp, HitMode::kRelease)) {
        return true;
    }
    // Reached when no element took the release. The drag ends and the lane's final points are
    // sent, yet the result stays false.
    if (laneDragging_ && activeChild_ != nullptr) {
        laneDragging_ = false;
        ReportLane(activeChild_->ShapeID());
    }
    return false;
}

// True while a boundary is unfinished: a left one in state 5 to 7 or a right one below 8. The bid
// is written even when the answer is false.
bool CXLaneShape::AcceptLButtonDblClk(int, WinEventArgs*, int* bid, int*) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (bid != nullptr) {
        *bid = kDragBid;
    }
    for (const LaneRecord& lane : laneList_) {
        const int leftState = lane.left->EditState();
        if (leftState >= 5 && leftState <= 7) {
            return true;
        }
        if (lane.right != nullptr && lane.right->EditState() < 8) {
            return true;
        }
    }
    return false;
}

// Relies on the Accept call before it having set activeChild_. The answer is 1 when there is no
// element, or when the press began a lane drag and there is nothing for an element to do.
int CXLaneShape::OnLButtonDown(WinEventArgs* event, int rank) {
    if (laneDragging_) {
        return 1;
    }
    return activeChild_ != nullptr ? activeChild_->OnLButtonDown(event, rank) : 1;
}

int CXLaneShape::OnLButtonUp(WinEventArgs* event, int rank) {
    return activeChild_ != nullptr ? activeChild_->OnLButtonUp(event, rank) : 1;
}

int CXLaneShape::OnKind11(WinEventArgs* event, int rank) {
    return activeChild_ != nullptr ? activeChild_->OnKind11(event, rank) : 1;
}

int CXLaneShape::OnMouseMove(WinEventArgs* event, int rank) {
    if (activeChild_ == nullptr || event == nullptr) {
        return 1;
    }
    if (!laneDragging_) {
        // Passed on before the lock below is taken, so the element's handler does not run under a
        // lock made here.
        return activeChild_->OnMouseMove(event, rank);
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const wpPoint point{static_cast<float>(event->x), static_cast<float>(event->y)};
    MoveLane(activeChild_, drawState_.anchorPoint, point);
    // The anchor follows the pointer, so each move covers the step since the last event: positions
    // 100, 104 and 109 give steps of 4 and 5.
    drawState_.anchorPoint = point;
    return 1;
}

// --- drawing ---

bool CXLaneShape::Draw(int /*node*/, long /*ignored*/, HDC dc) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (laneList_.empty()) {
        return false;
    }
    ShapeDrawState own;
    PointsSnapshot ownPoints;
    Panekit::IWindowRender* renderer = RendererFor(dc);
    if (!TakeSnapshots(own, ownPoints) || renderer == nullptr) {
        return false;
    }
    const Color white{255, 255, 255, 0};
    const auto line = [&](const wpPoint& from, const wpPoint& to) {
        renderer->DrawLine(dc, &own.videoRect, ToPane(from), ToPane(to), 2, 1.0f, white);
    };
    for (const LaneRecord& lane : laneList_) {
        if (lane.right == nullptr) {
            continue;
        }
        // The elements' published snapshots: their live points belong to the component thread.
        ShapeDrawState leftState;
        ShapeDrawState rightState;
        PointsSnapshot left;
        PointsSnapshot right;
        // With fewer than two published points on the left there are no two ends to join, so the
        // lane is passed over.
        if (!lane.left->TakePublishedPoints(left) || !lane.left->TakePublishedState(leftState) ||
            left.points.size() < 2) {
            continue;
        }
        lane.right->TakePublishedPoints(right);
        lane.right->TakePublishedState(rightState);
        // The right boundary has not been started: both ends of the left one are joined to the
        // pointer as a preview.
        if (right.points.empty()) {
            line(left.points.front(), pointerPoint_);
            line(left.points.back(), pointerPoint_);
            continue;
        }
        if (right.points.size() == 1) {
            // The pointer serves as the missing second point. It goes into the local snapshot
            // only, not into the boundary.
            right.points.push_back(pointerPoint_);
        }
        if (!leftState.shown || !rightState.shown) {
            continue;
        }
        wpPoint leftUpper{};
        wpPoint leftLower{};
        wpPoint rightUpper{};
        wpPoint rightLower{};
        // Ends are paired by height rather than by drawing order, or the joins would cross. A left
        // side from (100, 0) to (100, 400) and a right one drawn from (300, 400) to (300, 0) are
        // still joined along y = 0 and y = 400.
        BoundaryEnds(left.points, leftUpper, leftLower);
        BoundaryEnds(right.points, rightUpper, rightLower);
        line(leftUpper, rightUpper);
        line(leftLower, rightLower);
    }
    return true;
}

}  // namespace Rulepen
