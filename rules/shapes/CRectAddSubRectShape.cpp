/*
 * Builds a composite of one outer rectangle and a list of inner ones, and keeps the inner ones
 * inside by answering the hooks of its parts. AddSubShape creates each part as a CRectangleShape
 * and binds its hooks to methods here; the part then asks before it is hit, drawn, moved or
 * resized. The answers are worked out from the current points of mainPart_ and subParts_, so both
 * must be up to date whenever a hook runs. While mainPart_ is null, sub-rectangles are not
 * restricted.
 */
#include "rules/shapes/CRectAddSubRectShape.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "rules/shapes/CRectangleShape.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr const char* kRegionName = "DetectRegion";
constexpr const char* kSubRectName = "SubRect";
// Hook answers: CRectangleShape stops an action on 1 alone, so 2 lets its own checks and the
// change go on.
constexpr int kRefuse = 1;
constexpr int kAllow = 2;

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("RectAddSubRectShape", &CreateShapeOf<CRectAddSubRectShape>);

wpRect RectOf(const wpPoint& a, const wpPoint& b) {
    return wpRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

// --- parts ---

CRulepen* CRectAddSubRectShape::AddSubShape(const char* markedName, const char* data, const char* param, int id) {
    const std::string name = markedName != nullptr ? markedName : "";
    if (name == kRegionName) {
        if (mainPart_ != nullptr) {
            CRulepen* old = mainPart_;
            // Cleared before the detach, so a hook that ran meanwhile would find no region rather
            // than the one being removed.
            mainPart_ = nullptr;
            DetachPart(old);
        }
        // The hooks come before the data: a loaded region reports through the composite.
        CRulepen* region = CreateShapeOf<CRectangleShape>(nodeIndex_, playerID_, &hostContext_);
        Hooks& hooks = region->ShapeHooks();
        hooks.MoveVetoHook = MoveHook(this, &CRectAddSubRectShape::RegionMoved);
        hooks.ResizeVetoHook = ResizeHook(this, &CRectAddSubRectShape::RegionResized);
        hooks.HitTestHook = PointHook(this, &CRectAddSubRectShape::PartHit);
        hooks.StateNotifyHook = CompositeNotifyHook();
        mainPart_ = region;
        PreparePart(region, markedName, data, param, id);
        return region;
    }
    if (name == kSubRectName) {
        CRulepen* part = CreateShapeOf<CRectangleShape>(nodeIndex_, playerID_, &hostContext_);
        Hooks& hooks = part->ShapeHooks();
        hooks.MoveVetoHook = MoveHook(this, &CRectAddSubRectShape::SubRectMoved);
        hooks.ResizeVetoHook = ResizeHook(this, &CRectAddSubRectShape::SubRectResized);
        hooks.DrawVetoHook = MoveHook(this, &CRectAddSubRectShape::SubRectDrawn);
        hooks.BeginDrawHook = PointHook(this, &CRectAddSubRectShape::SubRectBegun);
        hooks.HitTestHook = PointHook(this, &CRectAddSubRectShape::PartHit);
        // Listed before PreparePart, so a hook that fires while the data are loaded already finds
        // the part among the sub-rectangles.
        subParts_.push_back(part);
        PreparePart(part, markedName, data, param, id);
        return part;
    }
    return nullptr;
}

// --- hooks ---

bool CRectAddSubRectShape::PartRect(CRulepen* part, wpRect& rect) {
    std::vector<wpPoint> points;
    if (part == nullptr) {
        return false;
    }
    part->GetPoints(&points);
    if (points.size() < 3) {
        return false;
    }
    // Points 0 and 2 are opposite corners, but loaded data may give them in either order, hence
    // the sorting in RectOf.
    rect = RectOf(points[0], points[2]);
    return true;
}

// A region not drawn yet has no inside: nothing can lie in it.
bool CRectAddSubRectShape::InsideRegion(const wpPoint& point) {
    wpRect region{};
    return PartRect(mainPart_, region) && PointInRect(region, point);
}

int CRectAddSubRectShape::RegionMoved(CRulepen* region, wpRect* bounds, PointList& points, wpPoint from,
                                      wpPoint to) {
    wpPoint offset{};
    if (bounds == nullptr || points.size() < 3 ||
        !PreviewMainMove(region, bounds, points, from, to, offset)) {
        return kRefuse;
    }
    for (CRulepen* part : subParts_) {
        // The parts move here, before the region, which CRectangleShape::MoveShape shifts once
        // this hook has allowed it. MoveBy does not ask the part's move hook; SubRectMoved would
        // test against the region's old place and could refuse.
        part->MoveBy(bounds, wpPoint{0, 0}, offset);
    }
    return kAllow;
}

int CRectAddSubRectShape::RegionResized(CRulepen*, wpRect*, PointList& corners, wpPoint, wpPoint&) {
    if (corners.size() < 3) {
        return kRefuse;
    }
    // The corners are still a proposal, so one sub-rectangle corner outside them refuses the
    // resize before the region changes. A sub-rectangle without points blocks nothing.
    const wpRect candidate = RectOf(corners[0], corners[2]);
    for (CRulepen* part : subParts_) {
        std::vector<wpPoint> points;
        part->GetPoints(&points);
        for (const wpPoint& corner : points) {
            if (!PointInRect(candidate, corner)) {
                return kRefuse;
            }
        }
    }
    return kAllow;
}

int CRectAddSubRectShape::SubRectMoved(CRulepen*, wpRect*, PointList& points, wpPoint from, wpPoint to) {
    if (mainPart_ == nullptr) {
        return kAllow;
    }
    // Each corner is tested at its place after the move, and one outside refuses the whole step:
    // corner (90, 40) dragged from (50, 50) to (65, 50) is tested at (105, 40).
    for (const wpPoint& corner : points) {
        if (!InsideRegion(wpPoint{corner.x + to.x - from.x, corner.y + to.y - from.y})) {
            return kRefuse;
        }
    }
    return kAllow;
}

int CRectAddSubRectShape::SubRectResized(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint& corner) {
    // Testing the dragged corner is enough here, because the opposite one is the fixed anchor of
    // the drag.
    return mainPart_ == nullptr || InsideRegion(corner) ? kAllow : kRefuse;
}

int CRectAddSubRectShape::SubRectDrawn(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint corner) {
    return mainPart_ == nullptr || InsideRegion(corner) ? kAllow : kRefuse;
}

int CRectAddSubRectShape::SubRectBegun(CRulepen*, wpPoint point) {
    return mainPart_ == nullptr || InsideRegion(point) ? kAllow : kRefuse;
}

int CRectAddSubRectShape::PartHit(CRulepen* part, wpPoint point) {
    // Sub-rectangles lie within the region, so a press on or near one must not be taken by the
    // region; refusing here leaves it to the sub-rectangle.
    if (part == mainPart_) {
        for (CRulepen* sub : subParts_) {
            wpRect rect{};
            if (PartRect(sub, rect) && (PointInRect(rect, point) || IsNearShapeOutline(point, sub->Points()))) {
                return kRefuse;
            }
        }
        return kAllow;
    }
    wpRect rect{};
    const bool onPart = PartRect(part, rect) && (PointInRect(rect, point) || IsNearShapeOutline(point, part->Points()));
    return onPart ? kAllow : kRefuse;
}

}  // namespace Rulepen
