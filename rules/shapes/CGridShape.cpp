/*
 * Ties one outline part and a list of line parts together by installing the grid's own methods as
 * their move and resize hooks. AddSubShape creates the parts and binds those hooks; a drag of the
 * outline then arrives in CarryLines or ReshapeWithLines, a drag of a line in SlideLine or
 * SlideLineEnd, and both line hooks rest on SlideEnd. A hook answers 1 to refuse, 2 to let the
 * part go on itself and 3 when it has already placed the points. A press accepted by
 * AcceptLButtonDown must come before a line can move whole. GetConfigData writes the parts out as
 * one JSON object.
 */
#include "rules/shapes/CGridShape.h"

#include <cmath>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr int kOutlineCorners = 4;
// A fraction of an edge's length, not a pixel distance: it is compared with the result of
// PlaceAlongEdge.
constexpr double kSameAsCorner = 0.000001;

// The initializer does the work, registering the type during static initialization; the constant
// itself is not read.
[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("GridShape", &CreateShapeOf<CGridShape>);

// The hooks are handed a point, not an index, so this finds the index again. The first equal point
// wins, and -1 means none is equal.
int IndexOf(const PointList& points, const wpPoint& point) {
    for (size_t i = 0; i < points.size(); ++i) {
        if (PointsEqual(points[i], point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Where `end` lies between `base` and `corner`, 0 at the base and 1 at the corner, measured along
// the edge's longer axis.
double PlaceAlongEdge(const wpPoint& base, const wpPoint& corner, const wpPoint& end) {
    const double dx = static_cast<double>(corner.x) - base.x;
    const double dy = static_cast<double>(corner.y) - base.y;
    // Dividing by the longer extent keeps the quotient stable on steep or flat edges. If dx is 0
    // here, dy is 0 too, so the edge has no length and the answer is 0, which ReshapeWithLines
    // refuses.
    if (std::fabs(dx) >= std::fabs(dy)) {
        return dx == 0 ? 0 : (end.x - base.x) / dx;
    }
    return (end.y - base.y) / dy;
}

// The inverse of PlaceAlongEdge: t = 0 gives `base` and t = 1 gives `target`. The sum is done in
// double and narrowed to float only at the end.
wpPoint Between(const wpPoint& base, const wpPoint& target, double t) {
    return wpPoint{static_cast<float>(base.x + t * (static_cast<double>(target.x) - base.x)),
                   static_cast<float>(base.y + t * (static_cast<double>(target.y) - base.y))};
}

}  // namespace

CGridShape::CGridShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CRulepen(nodeIndex, playerID, context) {
    // The query may leave this empty, so AddSubShape tests both the pointer and its CreateShape
    // delegate before each use.
    factory_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRulepenFactorySet>(&hostContext_, "");
}

// Only the name is kept, as the key for GetConfigData. Data and style text reach the parts one by
// one through AddSubShape.
bool CGridShape::Init(const char* markedName, const char* /*data*/, const char* /*param*/) {
    markedName_ = markedName != nullptr ? markedName : "";
    return true;
}

// Takes the lines off before the outline they lie on, and the grid itself last. The outline's
// pointer is cleared before its Detach runs, so a call back into the grid meanwhile finds no
// outline.
bool CGridShape::Detach() {
    DetachLines();
    if (outlinePart_ != nullptr) {
        CRulepen* outline = outlinePart_;
        outlinePart_ = nullptr;
        outline->Detach();
    }
    return CRulepen::Detach();
}

void CGridShape::DetachLines() {
    std::vector<CRulepen*> lines;
    // Swapping empties the member first, so the loop runs over a private list that a call back
    // into the grid cannot change.
    lines.swap(lineParts_);
    for (CRulepen* line : lines) {
        line->Detach();
    }
}

PointList CGridShape::OutlinePoints() const {
    return outlinePart_ != nullptr ? outlinePart_->Points() : PointList();
}

// --- the parts ---

CRulepen* CGridShape::AddSubShape(const char* markedName, const char* data, const char* param, int id) {
    if (markedName == nullptr || !factory_ || factory_->CreateShape.empty()) {
        return nullptr;
    }
    const std::string name = markedName;
    const bool outline = name == "Polygon";
    if (!outline && name != "LineShape") {
        return nullptr;
    }
    IRulepen* made = factory_->CreateShape(name.c_str(), nodeIndex_, playerID_, &hostContext_);
    if (made == nullptr) {
        return nullptr;
    }
    // The cast is unchecked and relies on the factory building both names as classes derived from
    // CRulepen.
    auto* part = static_cast<CRulepen*>(made);
    if (outline) {
        // The hooks are bound before Init, so they are already in place while the part reads its
        // data.
        part->ShapeHooks().MoveVetoHook = MoveHook(this, &CGridShape::CarryLines);
        part->ShapeHooks().ResizeVetoHook = ResizeHook(this, &CGridShape::ReshapeWithLines);
    } else {
        part->ShapeHooks().MoveVetoHook = MoveHook(this, &CGridShape::SlideLine);
        part->ShapeHooks().ResizeVetoHook = ResizeHook(this, &CGridShape::SlideLineEnd);
    }
    part->SetShapeID(id);
    // This has to precede Init: a line that is given no data calls ShowTip from inside it.
    part->SetTipSink(tipSink_);
    part->Init(name.c_str(), data, outline ? "Convex" : "");
    part->ApplyStyleText(param);
    part->SetEventName(eventName_);
    // Lines are kept in the order they were added, which is also their order in the configuration.
    // Their number has no limit here.
    if (!outline) {
        lineParts_.push_back(part);
        return part;
    }
    // Equal limits hold the outline at exactly four corners.
    part->SetMinPointCount(kOutlineCorners);
    part->SetMaxPointCount(kOutlineCorners);
    // A second outline takes the place of the first, which would otherwise stay on the window
    // without the grid knowing it.
    if (outlinePart_ != nullptr) {
        outlinePart_->Detach();
    }
    outlinePart_ = part;
    return part;
}

// Lines are searched before the outline, so a line is returned if both carry the same ID; nullptr
// means that no part has it.
CRulepen* CGridShape::FindSubShape(int shapeID) {
    for (CRulepen* line : lineParts_) {
        if (line->ShapeID() == shapeID) {
            return line;
        }
    }
    return outlinePart_ != nullptr && outlinePart_->ShapeID() == shapeID ? outlinePart_ : nullptr;
}

bool CGridShape::DeleteSubShape(int shapeID) {
    // The lines go with the outline, since without it they have no edges to lie on.
    if (outlinePart_ != nullptr && outlinePart_->ShapeID() == shapeID) {
        DetachLines();
        CRulepen* outline = outlinePart_;
        outlinePart_ = nullptr;
        outline->Detach();
        return true;
    }
    for (auto line = lineParts_.begin(); line != lineParts_.end(); ++line) {
        if ((*line)->ShapeID() == shapeID) {
            // The pointer is copied out because erase invalidates the iterator; for the same
            // reason the loop ends right after. An ID that no part has still returns true.
            CRulepen* removed = *line;
            lineParts_.erase(line);
            removed->Detach();
            break;
        }
    }
    return true;
}

// --- a press on or inside the outline lets lines move whole ---

bool CGridShape::AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) {
    if (event == nullptr || !drawState_.shown || !enabled_ || outlinePart_ == nullptr) {
        return false;
    }
    const wpPoint point{static_cast<float>(event->x), static_cast<float>(event->y)};
    const PointList outline = OutlinePoints();
    bool onCorner = false;
    for (size_t i = 1; i < outline.size(); ++i) {
        onCorner = onCorner || IsNearPoint(point, outline[i]);
    }
    if (!onCorner && !IsNearPolygonOutline(outline, point) && !PointInPolygon(ClosedRing(outline), point)) {
        return false;
    }
    // Releasing the button does not reset this. It stays set until SlideLine finds a moved line
    // crossing another one.
    pressedInside_ = 1;
    // The parts take the press as window-event handlers of their own; asking them here only
    // leaves the outline's priorities as the grid's.
    for (CRulepen* line : lineParts_) {
        line->AcceptLButtonDown(kind, event, bid, rank);
    }
    outlinePart_->AcceptLButtonDown(kind, event, bid, rank);
    return true;
}

// --- the outline's hooks ---

int CGridShape::CarryLines(CRulepen*, wpRect* bounds, PointList& points, wpPoint from, wpPoint to) {
    // Tries the move on a copy to learn how far the outline will really go, then gives the lines
    // that same shift. `points` stays untouched, because answer 2 leaves the outline to make its
    // own move. If the trial shift fails, the lines stay where they are.
    if (bounds == nullptr || points.empty()) {
        return 2;
    }
    // The outline's whole move as the polygon makes it.
    PointList moved = points;
    if (ShiftPointsStrictlyInside(moved, *bounds, from, to)) {
        for (CRulepen* line : lineParts_) {
            // The shift comes from the first corner before and after, not from the mouse: a corner
            // going from (10, 10) to (15, 12) moves each line by (5, 2), even if the mouse went
            // further.
            line->MoveBy(bounds, points.front(), moved.front());
        }
    }
    return 2;
}

// Works in two passes so that a reshape happens completely or not at all: first the new ends of
// all lines are worked out, and any refusal returns before a part has changed; then they are
// applied.
int CGridShape::ReshapeWithLines(CRulepen*, wpRect*, PointList&, wpPoint vertex, wpPoint& target) {
    const PointList outline = OutlinePoints();
    const int count = static_cast<int>(outline.size());
    const int b = IndexOf(outline, vertex);
    if (b < 0 || count < 3) {
        return 1;
    }
    // The neighbours wrap around the ring: with 4 corners and b = 0, `before` is corner (0 + 4 -
    // 1) % 4 = 3 and `after` is corner 1. The references point into the local copy, so they stay
    // valid while the parts are updated.
    const wpPoint& before = outline[static_cast<size_t>((b + count - 1) % count)];
    const wpPoint& after = outline[static_cast<size_t>((b + 1) % count)];
    PointList changed = outline;
    changed[static_cast<size_t>(b)] = target;
    // Casting the cross product to int turns values between -1 and 1 into 0, so a corner that is
    // almost straight is refused along with an exactly straight one.
    if (!IsConvex(changed) || EdgeCrossesOthers(b, changed) || static_cast<int>(Cross(before, target, after)) == 0) {
        return 1;
    }
    std::vector<std::pair<CRulepen*, PointList>> moves;
    for (CRulepen* line : lineParts_) {
        PointList ends = line->Points();
        int end = -1;
        const wpPoint* base = nullptr;
        // Finds which end lies on one of the two edges meeting at the dragged corner. `base`
        // becomes that edge's other corner, which stays put and so serves as the origin for the
        // proportion.
        for (const wpPoint* neighbour : {&before, &after}) {
            for (size_t i = 0; i < ends.size() && i < 2 && end < 0; ++i) {
                if (IsNearSegment(ends[i], *neighbour, vertex)) {
                    end = static_cast<int>(i);
                    base = neighbour;
                }
            }
            if (end >= 0) {
                break;
            }
        }
        if (end < 0) {
            return 1;  // a line that does not end beside the corner cannot follow it
        }
        // The end keeps its proportional place on the edge. With base (0, 0), corner (100, 0) and
        // end (25, 0), t is 0.25; dragging the corner to (200, 40) puts the end at (50, 10).
        const double t = PlaceAlongEdge(*base, vertex, ends[static_cast<size_t>(end)]);
        const wpPoint moved = Between(*base, target, t);
        // An end that sat on the fixed corner, or would come too near either corner of the changed
        // edge, refuses the whole reshape.
        if (std::fabs(t) <= kSameAsCorner || IsNearPoint(moved, *base) || IsNearPoint(moved, target)) {
            return 1;
        }
        ends[static_cast<size_t>(end)] = moved;
        moves.emplace_back(line, ends);
    }
    for (auto& [line, ends] : moves) {
        line->SetPoints(ends);
    }
    return 2;
}

// --- the lines' hooks ---

std::vector<bool> CGridShape::EdgesCrossed(const PointList& ends) const {
    const PointList outline = OutlinePoints();
    std::vector<bool> crossed(outline.size(), false);
    if (ends.size() < 2) {
        return crossed;
    }
    // Entry k belongs to the edge from corner k to the next one; the modulo closes the ring from
    // the last corner back to corner 0.
    for (size_t k = 0; k < outline.size(); ++k) {
        const wpPoint& p = outline[k];
        const wpPoint& q = outline[(k + 1) % outline.size()];
        // An end on the edge touches it, it does not cross it.
        crossed[k] = SegmentsCross(ends[0], ends[1], p, q, false) && !IsNearSegment(ends[0], p, q) &&
                     !IsNearSegment(ends[1], p, q);
    }
    return crossed;
}

// `ends` must hold at least two points, which the caller checks. Other lines with fewer than two
// points are passed over.
bool CGridShape::CrossesOtherLine(const CRulepen* line, const PointList& ends) const {
    for (const CRulepen* other : lineParts_) {
        const PointList& points = other->Points();
        if (other != line && points.size() >= 2 && SegmentsCross(ends[0], ends[1], points[0], points[1], false)) {
            return true;
        }
    }
    return false;
}

// The end does not go to `target` itself but to where the line from the other end through `target`
// meets the edge. With edge (0, 0)-(100, 0), other end (50, 100) and target (60, 20), it lands on
// (62.5, 0). `ends` is written only on success.
bool CGridShape::SlideEnd(const CRulepen* line, PointList& ends, int index, wpPoint target, bool checkLines) const {
    const PointList outline = OutlinePoints();
    const size_t count = outline.size();
    if (ends.size() < 2 || count < 3 || index < 0 || index > 1) {
        return false;
    }
    const wpPoint& end = ends[static_cast<size_t>(index)];
    const wpPoint& other = ends[static_cast<size_t>(1 - index)];
    size_t edge = count;
    for (size_t k = 0; k < count && edge == count; ++k) {
        if (IsNearSegment(end, outline[k], outline[(k + 1) % count])) {
            edge = k;
        }
    }
    // If `target` equals the other end, the two points give no direction to intersect with the
    // edge.
    if (edge == count || PointsEqual(other, target)) {
        return false;
    }
    const wpPoint& p = outline[edge];
    const wpPoint& q = outline[(edge + 1) % count];
    const wpPoint crossing = LineIntersection(other, target, p, q);
    // A line parallel to the edge meets it nowhere (the helper then answers the first point).
    if (PointsEqual(crossing, other) || !IsNearSegment(crossing, p, q) || IsNearPoint(crossing, p) ||
        IsNearPoint(crossing, q)) {
        return false;
    }
    PointList moved = ends;
    moved[static_cast<size_t>(index)] = crossing;
    const std::vector<bool> before = EdgesCrossed(ends);
    const std::vector<bool> after = EdgesCrossed(moved);
    // Only crossings that the move adds count against it, so a line that already crosses an edge
    // can still be moved.
    for (size_t k = 0; k < after.size(); ++k) {
        if (after[k] && !before[k]) {
            return false;
        }
    }
    if (checkLines) {
        for (const CRulepen* part : lineParts_) {
            const PointList& points = part->Points();
            if (part == line || points.size() < 2) {
                continue;
            }
            const bool crossedBefore = SegmentsCross(ends[0], ends[1], points[0], points[1], false);
            const bool crossesNow = SegmentsCross(moved[0], moved[1], points[0], points[1], false);
            if (crossesNow && !crossedBefore) {
                return false;
            }
        }
    }
    ends = moved;
    return true;
}

// Slides one end for the line's own DragPoint. Since `ends` is a copy, a refusal leaves the
// caller's points as they were.
int CGridShape::SlideLineEnd(CRulepen* line, wpRect*, PointList& points, wpPoint end, wpPoint& target) {
    const int index = IndexOf(points, end);
    PointList ends = points;
    if (index < 0 || !SlideEnd(line, ends, index, target, true)) {
        return 1;
    }
    points = ends;
    // DragPoint writes `target` into the vertex after this hook, so it must carry the slid place;
    // otherwise the end would jump to the mouse position.
    target = ends[static_cast<size_t>(index)];
    return 2;
}

// Slides both ends by the same mouse difference, each along its own edge. The second end is worked
// out against the first one's new place, and one refusal drops the whole move.
int CGridShape::SlideLine(CRulepen* line, wpRect*, PointList& points, wpPoint from, wpPoint to) {
    if (pressedInside_ == 0 || points.size() < 2) {
        return 1;
    }
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    PointList ends = points;
    for (int i = 0; i < 2; ++i) {
        const wpPoint& start = points[static_cast<size_t>(i)];
        // Other lines are not checked here, because with one end moved the line is in a passing
        // position that may cross a neighbour. CrossesOtherLine tests the final position instead.
        if (!SlideEnd(line, ends, i, wpPoint{start.x + dx, start.y + dy}, false)) {
            return 1;
        }
    }
    if (CrossesOtherLine(line, ends)) {
        // No line moves whole again before the next press inside the outline.
        pressedInside_ = 0;
        return 1;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    points = ends;
    // Answer 3 keeps DragShape from shifting the points a second time.
    return 3;
}

// --- configuration ---

const char* CGridShape::GetConfigData() {
    // The text lives in a member so that the returned pointer outlasts the call; the next call
    // overwrites it.
    configText_.clear();
    if (outlinePart_ == nullptr) {
        return configText_.c_str();
    }
    wpRect rect = drawState_.videoRect;
    // A grid without a picture area of its own yet is scaled by the node's screen rectangle, so
    // that width and height are usable.
    if (RectWidth(rect) <= 0 || RectHeight(rect) <= 0) {
        rect = NodeScreenRect();
    }
    const int width = static_cast<int>(RectWidth(rect));
    const int height = static_cast<int>(RectHeight(rect));
    Json::Value lines(Json::arrayValue);
    for (const CRulepen* line : lineParts_) {
        const PointList& points = line->Points();
        if (points.size() >= 2) {
            lines.append(GridPointsJson(PointList(points.begin(), points.begin() + 2), width, height));
        }
    }
    Json::Value grid(Json::objectValue);
    grid["Polygon"] = GridPointsJson(outlinePart_->Points(), width, height);
    grid["LineShape"] = lines;
    Json::Value config(Json::objectValue);
    config[markedName_] = grid;
    configText_ = Foundation::WriteFastJson(config);
    return configText_.c_str();
}

}  // namespace Rulepen
