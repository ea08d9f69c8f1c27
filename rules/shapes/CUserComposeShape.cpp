/*
 * Ties dependent shapes to one main shape by answering the hooks that the parts call while they
 * are drawn, hit, moved or reshaped. AddSubShape makes the first part the main one, installs the
 * hooks that fit its role and stores the flags of each later part. The hooks look those flags up
 * and test the points against the main part's closed outline. Their answer refuses the step,
 * allows it, or says that the points have already been placed. Some hooks also change points
 * themselves: moving the main part or one of its vertices carries dependent parts along, and a
 * line across it is cut to its edges.
 */
#include "rules/shapes/CUserComposeShape.h"

#include <algorithm>
#include <cmath>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

// The answers the hooks give to the part that calls them.
constexpr int kRefuse = 1;
constexpr int kAllow = 2;
// The answer of a drawing hook that has placed the part's points itself.
constexpr int kPlaced = 3;
// The lowest rank at which a part that accepts a press becomes the active child.
constexpr int kActiveRank = 5;
// Reach on each axis separately, inclusive, so a point 4 away in both x and y still matches a
// vertex.
constexpr float kVertexReach = 4;

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("UserComposeShape", &CreateShapeOf<CUserComposeShape>);

// The outline test comes first because a two-point line encloses no area and could not be hit by
// the polygon test alone.
bool OnOrInside(const PointList& points, const wpPoint& point) {
    if (points.empty()) {
        return false;
    }
    return IsNearShapeOutline(point, points) || PointInPolygon(ClosedRing(points), point);
}

// Accepts the two bounds in either order.
bool Within(float value, float a, float b) {
    return std::min(a, b) <= value && value <= std::max(a, b);
}

// Within the box of a and b, with a little room for the rounding of a computed crossing.
bool InBox(const wpPoint& p, const wpPoint& a, const wpPoint& b) {
    // The box of an exactly vertical or horizontal edge has no width or no height, so without the
    // slack a crossing computed as 99.995 on an edge at x = 100 would be lost.
    constexpr float kSlack = 0.01f;
    return Within(p.x, std::min(a.x, b.x) - kSlack, std::max(a.x, b.x) + kSlack) &&
           Within(p.y, std::min(a.y, b.y) - kSlack, std::max(a.y, b.y) + kSlack);
}

// The determinant of the two line equations, zero when they have no single crossing; callers test
// it before they ask for the intersection. For (0,0)-(10,0) and (0,5)-(10,5) it is 0, while with
// (10,6) as the last point it is 10. A segment whose two ends coincide also gives 0 and so counts
// as parallel.
bool Parallel(const wpPoint& a, const wpPoint& b, const wpPoint& c, const wpPoint& d) {
    const double determinant = (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - d.x) -
                               (static_cast<double>(d.y) - c.y) * (static_cast<double>(a.x) - b.x);
    return determinant == 0;
}

bool NearVertex(const wpPoint& a, const wpPoint& b) {
    return std::fabs(a.x - b.x) <= kVertexReach && std::fabs(a.y - b.y) <= kVertexReach;
}

}  // namespace

CUserComposeShape::CUserComposeShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CMainPartShape(nodeIndex, playerID, context) {
    factory_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRulepenFactorySet>(&hostContext_, "");
}

// The flags combine, so both set to true gives 3. Only real JSON booleans count: a 1 or the string
// "true" leaves its flag off.
int CUserComposeShape::ParseShapeOperity(const char* param) {
    Json::Value root;
    if (param == nullptr || *param == '\0' || !Foundation::ParseJson(param, root) || !root.isObject() ||
        !root.isMember("ShapeOperity") || !root["ShapeOperity"].isObject()) {
        return 0;
    }
    const Json::Value& operity = root["ShapeOperity"];
    int flags = 0;
    if (operity["Inter"].isBool() && operity["Inter"].asBool()) {
        flags |= kInter;
    }
    if (operity["Cross"].isBool() && operity["Cross"].asBool()) {
        flags |= kCross;
    }
    return flags;
}

// Dependent parts win over the main part they lie on; the composite always bids 5.
bool CUserComposeShape::AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) {
    if (!drawState_.shown || !enabled_) {
        return false;
    }
    // Forgets the child of the previous press, so that a press nobody takes leaves none active.
    activeChild_ = nullptr;
    int activeRank = 0;
    // Every dependent part is asked, without stopping at the first that accepts. Where several
    // reach the rank, the one added last becomes active, and each part that does not reach it is
    // deselected.
    for (CRulepen* part : subParts_) {
        int partRank = 0;
        if (part->AcceptLButtonDown(kind, event, bid, &partRank) && partRank >= kActiveRank) {
            activeChild_ = part;
            activeRank = partRank;
        } else {
            part->Select(false);
        }
    }
    // The main part is asked only when no dependent part took the press.
    if (activeChild_ == nullptr && mainPart_ != nullptr) {
        int partRank = 0;
        if (mainPart_->AcceptLButtonDown(kind, event, bid, &partRank) && partRank >= kActiveRank) {
            activeChild_ = mainPart_;
            activeRank = partRank;
        }
    }
    // Set after the parts were asked, since they were handed the same bid pointer and may have
    // written to it.
    SetBid(bid, kPartsBid);
    if (activeChild_ != nullptr && rank != nullptr) {
        *rank = activeRank;
    }
    return activeChild_ != nullptr;
}

// --- parts ---

CRulepen* CUserComposeShape::AddSubShape(const char* markedName, const char* data, const char* param, int id) {
    // Without a name or a working factory nothing is created and the composite stays as it was.
    if (markedName == nullptr || !factory_ || factory_->CreateShape.empty()) {
        return nullptr;
    }
    IRulepen* made = factory_->CreateShape(markedName, nodeIndex_, playerID_, &hostContext_);
    if (made == nullptr) {
        return nullptr;
    }
    auto* part = static_cast<CRulepen*>(made);
    Hooks& hooks = part->ShapeHooks();
    // Decided before the part is stored, as the role selects both the hooks and the place where
    // the part is kept.
    const bool main = mainPart_ == nullptr;
    if (main) {
        hooks.MoveVetoHook = MoveHook(this, &CUserComposeShape::MainMoved);
        hooks.ResizeVetoHook = ResizeHook(this, &CUserComposeShape::MainVertexDragged);
    } else {
        hooks.MoveVetoHook = MoveHook(this, &CUserComposeShape::DependentMoved);
        hooks.ResizeVetoHook = ResizeHook(this, &CUserComposeShape::DependentPointDragged);
        hooks.DrawVetoHook = MoveHook(this, &CUserComposeShape::DependentPointDrawn);
        hooks.BeginDrawHook = PointHook(this, &CUserComposeShape::DependentBeginDraw);
    }
    // Shared by both roles; PartHitTest tells them apart by comparing with the main part.
    hooks.HitTestHook = PointHook(this, &CUserComposeShape::PartHitTest);
    // The part is listed before its data load, so that its hooks know its flags.
    if (main) {
        mainPart_ = part;
    } else {
        subParts_.push_back(part);
        // Only dependent parts get an entry, so a "ShapeOperity" given with the main part has no
        // effect.
        flags_[part] = ParseShapeOperity(param);
    }
    PreparePart(part, markedName, data, param, id);
    return part;
}

// --- hooks ---

std::vector<CUserComposeShape::DependentPart> CUserComposeShape::DependentParts() const {
    std::vector<DependentPart> parts;
    for (CRulepen* part : subParts_) {
        parts.push_back(DependentPart{FlagsOf(part), part});
    }
    return parts;
}

// A part without an entry reads as 0, the same as one added without flags, and the draw and point
// drag hooks then leave it free.
int CUserComposeShape::FlagsOf(CRulepen* part) const {
    const auto found = flags_.find(part);
    return found != flags_.end() ? found->second : 0;
}

void CUserComposeShape::OnSubPartRemoved(CRulepen* part) {
    // The map is keyed by the part's address, so the entry has to go with the part.
    flags_.erase(part);
}

int CUserComposeShape::MainMoved(CRulepen* main, wpRect* bounds, PointList& points, wpPoint from,
                                 wpPoint to) {
    // With no dependent parts, no bounds or no points there is nothing to carry along, and the
    // main part moves by its own rules.
    if (subParts_.empty() || bounds == nullptr || points.empty()) {
        return kAllow;
    }
    wpPoint offset{};
    // Works out the offset first, so that all dependent parts are shifted by the same amount as
    // the main part.
    if (!PreviewMainMove(main, bounds, points, from, to, offset)) {
        return kAllow;
    }
    for (CRulepen* part : subParts_) {
        if (!part->MoveBy(bounds, wpPoint{0, 0}, offset)) {
            return kRefuse;
        }
    }
    return kAllow;
}

int CUserComposeShape::MainVertexDragged(CRulepen*, wpRect*, PointList&, wpPoint dragged, wpPoint& position) {
    if (subParts_.empty()) {
        return kAllow;
    }
    const PointList corners = PointsOf(mainPart_);
    const PointList outline = ClosedRing(corners);
    int result = kRefuse;
    for (CRulepen* part : subParts_) {
        const int flags = FlagsOf(part);
        PointList points = PointsOf(part);
        if (flags == 0) {
            result = kAllow;
        } else if ((flags & kInter) != 0) {
            for (const wpPoint& point : points) {
                if (!PointInPolygon(outline, point)) {
                    result = kRefuse;
                    break;
                }
            }
        } else if ((flags & kCross) != 0) {
            // Looks for the corner being dragged by its position before the drag, within the
            // vertex reach.
            const auto vertex = std::find_if(corners.begin(), corners.end(),
                                             [&](const wpPoint& corner) { return NearVertex(corner, dragged); });
            if (vertex == corners.end() || corners.size() < 2) {
                continue;
            }
            const size_t k = static_cast<size_t>(vertex - corners.begin());
            const wpPoint old = *vertex;
            // The two corners joined to the dragged one by an edge. The modulo wraps round the
            // ring: with four corners and k = 0 they are corners 3 and 1.
            const wpPoint neighbours[2] = {corners[(k + corners.size() - 1) % corners.size()],
                                           corners[(k + 1) % corners.size()]};
            bool carried = false;
            for (size_t i = 0; i < points.size() && !carried; ++i) {
                for (const wpPoint& fixed : neighbours) {
                    // Only an end lying on one of the two edges that change has to follow the
                    // vertex.
                    if (!IsNearSegment(points[i], fixed, old)) {
                        continue;
                    }
                    // Along y, or along x for a horizontal edge.
                    const bool alongX = old.y == fixed.y;
                    const float span = alongX ? old.x - fixed.x : old.y - fixed.y;
                    // Zero only when both corners of the edge coincide; skipping it avoids a
                    // division by zero.
                    if (span == 0) {
                        continue;
                    }
                    // Keeps the end at the same fraction of the edge. With the fixed corner at
                    // (100, 0), the old vertex at (100, 100) and the end at (100, 50), t is 0.5.
                    // Dragging the vertex to (140, 100) then puts the end at (120, 50).
                    const float t = ((alongX ? points[i].x - fixed.x : points[i].y - fixed.y)) / span;
                    const wpPoint moved{fixed.x + t * (position.x - fixed.x), fixed.y + t * (position.y - fixed.y)};
                    if (IsNearSegment(moved, fixed, position)) {
                        points[i] = moved;
                        // The list is a local copy, so the end moves only once it is handed back
                        // to the part.
                        part->SetPoints(points);
                        result = kAllow;
                        carried = true;
                        break;
                    }
                }
            }
        }
    }
    return result;
}

// Refuses whatever the flags are, so even a part without any cannot be dragged as a whole.
int CUserComposeShape::DependentMoved(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint) {
    return kRefuse;
}

int CUserComposeShape::DependentPointDragged(CRulepen* part, wpRect*, PointList& points, wpPoint dragged,
                                             wpPoint& position) {
    const int flags = FlagsOf(part);
    if (mainPart_ == nullptr || flags == 0) {
        return kAllow;
    }
    const PointList outline = MainOutline();
    int result = kAllow;
    if ((flags & kInter) != 0) {
        for (const wpPoint& point : points) {
            const wpPoint shifted{point.x + position.x - dragged.x, point.y + position.y - dragged.y};
            if (!PointInPolygon(outline, shifted)) {
                result = kRefuse;
                break;
            }
        }
    }
    if ((flags & kCross) == 0) {
        return result;
    }
    // The end slides along the edge it sits on; the part's class never applies the drag itself.
    const auto end = std::find_if(points.begin(), points.end(),
                                  [&](const wpPoint& point) { return NearVertex(point, dragged); });
    // A drag that starts at none of the line's points, or a line with fewer than two, has no end
    // to slide.
    if (end == points.end() || points.size() < 2) {
        return kRefuse;
    }
    const size_t e = static_cast<size_t>(end - points.begin());
    // The end that stays put; for a two-point line the modulo turns index 1 back to 0.
    const wpPoint other = points[(e + 1) % points.size()];
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        const wpPoint& a = outline[i];
        const wpPoint& b = outline[i + 1];
        // The edge is found from the position before the drag, because the pointer itself may
        // already be well off the outline.
        if (!IsNearSegment(dragged, a, b)) {
            continue;
        }
        // A line from the fixed end parallel to the edge never meets it, so the end stays where it
        // was.
        if (Parallel(a, b, other, position) || (other.x == position.x && other.y == position.y)) {
            return kRefuse;
        }
        // The new end is where the line from the other end through the pointer meets the edge. On
        // the edge (0, 0)-(100, 0) with the other end at (50, 80), a pointer at (70, 40) puts it
        // at (90, 0). The point is written here, and the refusal below keeps the class from
        // applying the drag on top of it.
        points[e] = LineIntersection(a, b, other, position);
        break;
    }
    return kRefuse;
}

int CUserComposeShape::DependentPointDrawn(CRulepen* part, wpRect*, PointList& points, wpPoint anchor,
                                           wpPoint point) {
    const int flags = FlagsOf(part);
    if (mainPart_ == nullptr || flags == 0) {
        return kAllow;
    }
    const PointList outline = MainOutline();
    if ((flags & kInter) != 0) {
        for (const wpPoint& existing : points) {
            if (!PointInPolygon(outline, wpPoint{existing.x + point.x - anchor.x, existing.y + point.y - anchor.y})) {
                return kRefuse;
            }
        }
    }
    if ((flags & kCross) == 0) {
        return kAllow;
    }
    // A crossing line has to end outside the main part, so a point still inside it is refused.
    if (PointInPolygon(outline, point)) {
        return kRefuse;
    }
    // The first point has no line to cut yet.
    if (points.empty()) {
        return kAllow;
    }
    // The line from the first point to this one, cut to the outline: only crossings on an edge
    // count (an edge parallel to the line has none).
    const wpPoint first = points.front();
    PointList crossings;
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        const wpPoint& a = outline[i];
        const wpPoint& b = outline[i + 1];
        if (Parallel(a, b, first, point)) {
            continue;
        }
        const wpPoint crossing = LineIntersection(a, b, first, point);
        // The intersection is that of two unbounded lines. The first test keeps it on the piece
        // drawn so far, the second on this edge.
        if (InBox(crossing, point, first) && InBox(crossing, a, b)) {
            crossings.push_back(crossing);
        }
    }
    // Fewer than two crossings means the line has not yet passed right through the main part.
    if (crossings.size() < 2) {
        return kRefuse;
    }
    // A line keeps its two ends: the crossings nearest its first point and nearest this one.
    auto distance = [](const wpPoint& p, const wpPoint& q) { return std::hypot(p.x - q.x, p.y - q.y); };
    const auto nearFirst = std::min_element(crossings.begin(), crossings.end(), [&](const wpPoint& p, const wpPoint& q) {
        return distance(p, first) < distance(q, first);
    });
    const auto nearPoint = std::min_element(crossings.begin(), crossings.end(), [&](const wpPoint& p, const wpPoint& q) {
        return distance(p, point) < distance(q, point);
    });
    // With a square from 0 to 100, a line from (-20, 50) to (130, 50) skips the two horizontal
    // edges and is cut to (0, 50) and (100, 50). A concave outline can give four crossings, of
    // which the outermost two remain.
    points = PointList{*nearFirst, *nearPoint};
    return kPlaced;
}

// Refuses to start a crossing line inside the main part, matching the rule for its later points in
// DependentPointDrawn. Without an outline there is nothing to test against.
int CUserComposeShape::DependentBeginDraw(CRulepen* part, wpPoint point) {
    const PointList outline = MainOutline();
    if (outline.empty()) {
        return kAllow;
    }
    return (FlagsOf(part) & kCross) != 0 && PointInPolygon(outline, point) ? kRefuse : kAllow;
}

int CUserComposeShape::PartHitTest(CRulepen* part, wpPoint point) {
    if (part == mainPart_) {
        // The main part gives up any point that lies on or inside a dependent part, so that the
        // part on top can be picked there.
        for (CRulepen* sub : subParts_) {
            if (OnOrInside(PointsOf(sub), point)) {
                return kRefuse;
            }
        }
        return kAllow;
    }
    return OnOrInside(PointsOf(part), point) ? kAllow : kRefuse;
}

}  // namespace Rulepen
