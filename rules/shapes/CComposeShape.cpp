/*
 * Builds a group of shapes through the factory and ties the sub-parts to the first, main part by
 * hooks on each part. AddSubShape picks the hooks by whether a main part exists yet. The parts
 * then call back into this object when they are drawn, moved, reshaped or hit, and get 2 to go
 * ahead or 1 to refuse. The hooks work from mainPart_ and subParts_, so the order in which parts
 * are added decides their roles.
 */
#include "rules/shapes/CComposeShape.h"

#include "framework/ComponentHelpers.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr int kRefuse = 1;
constexpr int kAllow = 2;

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("ComposeShape", &CreateShapeOf<CComposeShape>);

// Near a vertex other than the first, on the closed outline, or inside it.
bool OnOrInside(const PointList& points, const wpPoint& point) {
    // The range below starts at begin() + 1, which needs at least one point.
    if (points.empty()) {
        return false;
    }
    const PointList rest(points.begin() + 1, points.end());
    const PointList ring = ClosedRing(points);
    return FindNearPoint(point, rest) >= 0 || IsNearPolygonOutline(ring, point) || PointInPolygon(ring, point);
}

}  // namespace

CComposeShape::CComposeShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CMainPartShape(nodeIndex, playerID, context) {
    factory_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRulepenFactorySet>(&hostContext_, "");
}

// --- parts ---

CRulepen* CComposeShape::AddSubShape(const char* markedName, const char* data, const char* param, int id) {
    if (markedName == nullptr || !factory_ || factory_->CreateShape.empty()) {
        return nullptr;
    }
    IRulepen* made = factory_->CreateShape(markedName, nodeIndex_, playerID_, &hostContext_);
    if (made == nullptr) {
        return nullptr;
    }
    auto* part = static_cast<CRulepen*>(made);
    Hooks& hooks = part->ShapeHooks();
    // A null mainPart_ marks this part as the main one. The hooks are set before PreparePart
    // because Init may already report from inside it. The part is recorded only afterwards, so
    // during its own Init it is in neither mainPart_ nor subParts_.
    if (mainPart_ == nullptr) {
        hooks.MoveVetoHook = MoveHook(this, &CComposeShape::CarrySubParts);
        hooks.ResizeVetoHook = ResizeHook(this, &CComposeShape::KeepSubPartsInside);
    } else {
        hooks.MoveVetoHook = MoveHook(this, &CComposeShape::MoveInsideMain);
        hooks.ResizeVetoHook = ResizeHook(this, &CComposeShape::PointInsideMain);
        hooks.DrawVetoHook = MoveHook(this, &CComposeShape::AddedPointInsideMain);
        hooks.BeginDrawHook = PointHook(this, &CComposeShape::FilterInsideMain);
    }
    hooks.HitTestHook = PointHook(this, &CComposeShape::RouteHit);
    PreparePart(part, markedName, data, param, id);
    if (mainPart_ == nullptr) {
        mainPart_ = part;
    } else {
        subParts_.push_back(part);
    }
    return part;
}

// --- hooks ---

bool CComposeShape::InsideMain(const wpPoint& point) const {
    return PointInPolygon(MainOutline(), point);
}

// Runs as the main part's move veto, before the main part itself moves. The preview finds the real
// offset on a copy, and the sub-parts are shifted by that much: an offset of (20, 0) becomes a
// move from (0, 0) to (20, 0). The answer is 2 even when nothing could move.
int CComposeShape::CarrySubParts(CRulepen* main, wpRect* bounds, PointList& points, wpPoint from,
                                 wpPoint to) {
    if (subParts_.empty() || bounds == nullptr || points.empty()) {
        return kAllow;
    }
    wpPoint offset{};
    if (PreviewMainMove(main, bounds, points, from, to, offset)) {
        for (CRulepen* part : subParts_) {
            part->MoveBy(bounds, wpPoint{0, 0}, offset);
        }
    }
    return kAllow;
}

// The outline after the drag is tested (the polygon and the rectangle hand over their new
// points), so that a vertex dragged inwards over a sub-part is refused.
int CComposeShape::KeepSubPartsInside(CRulepen*, wpRect*, PointList& points, wpPoint, wpPoint&) {
    const PointList outline = ClosedRing(points);
    for (CRulepen* part : subParts_) {
        for (const wpPoint& point : PointsOf(part)) {
            if (!PointInPolygon(outline, point)) {
                return kRefuse;
            }
        }
    }
    return kAllow;
}

int CComposeShape::MoveInsideMain(CRulepen*, wpRect*, PointList& points, wpPoint from, wpPoint to) {
    if (mainPart_ == nullptr) {
        return kAllow;
    }
    const PointList outline = MainOutline();
    // Each point is tested where the drag would put it: (50, 50) dragged from (10, 10) to (15, 12)
    // is tested as (55, 52). One point outside refuses the whole move.
    for (const wpPoint& point : points) {
        if (!PointInPolygon(outline, wpPoint{point.x + to.x - from.x, point.y + to.y - from.y})) {
            return kRefuse;
        }
    }
    return kAllow;
}

int CComposeShape::PointInsideMain(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint& point) {
    return mainPart_ == nullptr || InsideMain(point) ? kAllow : kRefuse;
}

int CComposeShape::AddedPointInsideMain(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint point) {
    return mainPart_ == nullptr || InsideMain(point) ? kAllow : kRefuse;
}

int CComposeShape::FilterInsideMain(CRulepen*, wpPoint point) {
    const PointList outline = MainOutline();
    // An empty outline lets the point through, as there is nothing to stay inside of.
    return outline.empty() || PointInPolygon(outline, point) ? kAllow : kRefuse;
}

// The main part gives way wherever a sub-part lies under the pointer, so that the sub-part can
// take the hit. A sub-part accepts only points on or inside itself.
int CComposeShape::RouteHit(CRulepen* part, wpPoint point) {
    if (part == mainPart_) {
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
