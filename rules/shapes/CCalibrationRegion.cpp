/*
 * Ties an area polygon and its rulers together through hooks that each part calls back into this
 * object. The ruler hooks test new positions against the area, and the area hooks test its new
 * outline against the rulers or carry them along. The end of an area move arrives separately,
 * through a subscription with the data manager under the area's id, and makes the rulers report.
 * Each part sits in one member, and that member is emptied before the part is detached, so lookups
 * and hooks no longer reach it.
 */
#include "rules/shapes/CCalibrationRegion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "rules/shapes/CLineShape.h"
#include "rules/shapes/CPolygonShape.h"
#include "rules/shapes/CallRectSlot.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

// The hooks answer with these numbers; 1 is the value a shape tests for when it asks whether to
// give up an action.
constexpr int kRefuse = 1;
constexpr int kAllow = 2;
// Not a hard limit: further vertical rulers still join the list as long as there is no first line.
constexpr size_t kVerticalRulerCount = 3;
// The reported states of an area move: moving, then idle.
constexpr int kMoving = 4;
constexpr int kIdle = 3;

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("CalibrateRegion", &CreateShapeOf<CCalibrationRegion>);

// A ruler that does not exist, or has no points yet, counts as inside and so does not block a
// change of the area.
bool BothInside(const CRulepen* ruler, const PointList& outline) {
    if (ruler == nullptr) {
        return true;
    }
    return std::all_of(ruler->Points().begin(), ruler->Points().end(),
                       [&outline](const wpPoint& point) { return PointInPolygon(outline, point); });
}

}  // namespace

// --- parts ---

CRulepen* CCalibrationRegion::AddSubShape(const char* markedName, const char* data, const char* param, int id) {
    if (markedName == nullptr) {
        return nullptr;
    }
    // The comparison is exact, so "polygon" in lower case would make a ruler.
    return std::string(markedName) == "Polygon" ? AddArea(markedName, data, param, id)
                                                : AddRuler(markedName, data, param, id);
}

CRulepen* CCalibrationRegion::AddArea(const char* markedName, const char* data, const char* param, int id) {
    if (areaPolygon_ != nullptr) {
        CRulepen* old = areaPolygon_;
        areaPolygon_ = nullptr;
        DetachPart(old);
    }
    // The old area's subscription goes with it: its id may come back for another shape.
    Unsubscribe();
    // The rulers are left alone when the area is replaced; they are tested against the new outline
    // from their next change on.
    CRulepen* area = CreateShapeOf<CPolygonShape>(nodeIndex_, playerID_, &hostContext_);
    Hooks& hooks = area->ShapeHooks();
    hooks.ResizeVetoHook = ResizeHook(this, &CCalibrationRegion::AreaCornerDragged);
    hooks.MoveVetoHook = MoveHook(this, &CCalibrationRegion::AreaMoved);
    // The member and the hooks are set before PreparePart, so a hook called from there on already
    // finds the new area.
    areaPolygon_ = area;
    PreparePart(area, markedName, data, param, id);
    Subscribe(id);
    return area;
}

// Kind 4, which a second "line" or "Horizontal" gets, behaves as a free line with the plain
// line's key; it keeps the name it was asked for.
CRulepen* CCalibrationRegion::AddRuler(const char* markedName, const char* data, const char* param, int id) {
    // Needs a name that is not null, which AddSubShape checks. The name picks both the kind and
    // the place; a name not matched below makes a free line in extraLine_.
    const std::string name = markedName;
    int kind = CLineShape::kFree;
    CRulepen** place = &extraLine_;
    bool vertical = false;
    bool kindFour = false;
    if (name == "Vertical") {
        kind = CLineShape::kVertical;
        // With three vertical rulers and a first line present, the next "Vertical" goes to
        // extraLine_ and replaces what is there. It is still of the vertical kind.
        vertical = !(verticalRulers_.size() >= kVerticalRulerCount && firstLine_ != nullptr);
    } else if (name == "line" || name == "Horizontal") {
        if (firstLine_ == nullptr) {
            kind = name == "Horizontal" ? CLineShape::kHorizontal : CLineShape::kFree;
            place = &firstLine_;
        } else {
            // firstLine_ is taken, so this line goes to extraLine_. A third "line" therefore
            // replaces the second, not the first.
            kindFour = true;
        }
    }
    auto* ruler = new CLineShape(nodeIndex_, playerID_, &hostContext_, kind);
    if (kindFour) {
        // Has to come before PreparePart, which is given the name that would otherwise compete
        // with the kind.
        ruler->KeepKindOverName();
    }
    ruler->Join();
    Hooks& hooks = ruler->ShapeHooks();
    hooks.ResizeVetoHook = ResizeHook(this, &CCalibrationRegion::RulerPointDragged);
    hooks.DrawVetoHook = MoveHook(this, &CCalibrationRegion::RulerPointDrawn);
    hooks.MoveVetoHook = MoveHook(this, &CCalibrationRegion::RulerMoved);
    hooks.BeginDrawHook = PointHook(this, &CCalibrationRegion::RulerBegun);
    if (vertical) {
        verticalRulers_.push_back(ruler);
    } else {
        // A ruler out of reach of the region would stay on the window for good: the one it
        // replaces is detached.
        if (*place != nullptr) {
            // The place is emptied first, so that a lookup during the detach cannot return the old
            // line.
            CRulepen* replaced = *place;
            *place = nullptr;
            DetachPart(replaced);
        }
        *place = ruler;
    }
    PreparePart(ruler, markedName, data, param, id);
    return ruler;
}

CRulepen* CCalibrationRegion::FindSubShape(int shapeID) {
    if (areaPolygon_ != nullptr && areaPolygon_->ShapeID() == shapeID) {
        return areaPolygon_;
    }
    for (CRulepen* ruler : verticalRulers_) {
        if (ruler->ShapeID() == shapeID) {
            return ruler;
        }
    }
    if (firstLine_ != nullptr && firstLine_->ShapeID() == shapeID) {
        return firstLine_;
    }
    if (extraLine_ != nullptr && extraLine_->ShapeID() == shapeID) {
        return extraLine_;
    }
    return nullptr;
}

// Collects the rulers in a local list and clears the members before the first detach, so the loop
// below does not depend on members that a detach might lead back to.
void CCalibrationRegion::DetachRulers() {
    std::vector<CRulepen*> rulers;
    rulers.swap(verticalRulers_);
    for (CRulepen** line : {&extraLine_, &firstLine_}) {
        if (*line != nullptr) {
            rulers.push_back(*line);
            *line = nullptr;
        }
    }
    for (CRulepen* ruler : rulers) {
        DetachPart(ruler);
    }
}

bool CCalibrationRegion::DeleteSubShape(int shapeID) {
    if (areaPolygon_ != nullptr && areaPolygon_->ShapeID() == shapeID) {
        // Deleting the area takes all its rulers with it, and the subscription ends first so that
        // no report comes from an area being removed.
        Unsubscribe();
        DetachRulers();
        CRulepen* area = areaPolygon_;
        areaPolygon_ = nullptr;
        DetachPart(area);
        return true;
    }
    auto found = std::find_if(verticalRulers_.begin(), verticalRulers_.end(),
                              [shapeID](CRulepen* ruler) { return ruler->ShapeID() == shapeID; });
    if (found != verticalRulers_.end()) {
        // The pointer is copied out because erase invalidates the iterator.
        CRulepen* ruler = *found;
        verticalRulers_.erase(found);
        DetachPart(ruler);
        return true;
    }
    for (CRulepen** line : {&extraLine_, &firstLine_}) {
        if (*line != nullptr && (*line)->ShapeID() == shapeID) {
            CRulepen* ruler = *line;
            *line = nullptr;
            DetachPart(ruler);
            return true;
        }
    }
    return false;
}

bool CCalibrationRegion::Show(bool shown) {
    if (areaPolygon_ != nullptr) {
        areaPolygon_->Show(shown);
    }
    for (CRulepen* ruler : verticalRulers_) {
        ruler->Show(shown);
    }
    for (CRulepen* line : {extraLine_, firstLine_}) {
        if (line != nullptr) {
            line->Show(shown);
        }
    }
    return true;
}

// The region has no data of its own; its parts come in through AddSubShape.
bool CCalibrationRegion::Init(const char* markedName, const char*, const char*) {
    markedName_ = markedName != nullptr ? markedName : "";
    return true;
}

bool CCalibrationRegion::Detach() {
    // The subscription ends before the parts go, so OnAreaState is no longer called through it
    // while they are detached.
    Unsubscribe();
    DetachRulers();
    CRulepen* area = areaPolygon_;
    areaPolygon_ = nullptr;
    DetachPart(area);
    // It may still point to one of the parts just detached.
    activeChild_ = nullptr;
    return CRulepen::Detach();
}

// --- the end of an area move ---

void CCalibrationRegion::Subscribe(int areaID) {
    // Without a data manager nothing is connected and subscribed_ stays false; the rulers then
    // still follow the area but do not report at the end of its move.
    if (dataMgr_) {
        subscribed_ = dataMgr_->Connect(static_cast<unsigned>(areaID), AreaStateHandler());
        subscribedID_ = areaID;
    }
}

void CCalibrationRegion::Unsubscribe() {
    if (subscribed_ && dataMgr_) {
        // Uses the id stored at the connection, since areaPolygon_ may already be null here, as it
        // is in AddArea.
        dataMgr_->Disconnect(static_cast<unsigned>(subscribedID_), AreaStateHandler());
    }
    subscribed_ = false;
}

void CCalibrationRegion::OnAreaState(CRulepen*, int preState, int curState) {
    // Only the step from 4 to 3 ends a move; other changes of state, such as the start of a move,
    // are ignored.
    if (preState != kMoving || curState != kIdle) {
        return;
    }
    // The rectangle is fetched once for all rulers and is zero without a display. The extra line
    // is not among those that report.
    wpRect rect = display_ ? CallRectSlot(display_->GetWindowDisplayRect, nodeIndex_) : wpRect{0, 0, 0, 0};
    for (CRulepen* ruler : verticalRulers_) {
        ruler->NotifyState(0, kMoving, kIdle, &rect);
    }
    if (firstLine_ != nullptr) {
        firstLine_->NotifyState(0, kMoving, kIdle, &rect);
    }
}

// --- hooks ---

bool CCalibrationRegion::InArea(const wpPoint& point) const {
    // Without an area every point is allowed, so rulers can be drawn before the polygon exists.
    return areaPolygon_ == nullptr || PointInPolygon(ClosedRing(areaPolygon_->Points()), point);
}

bool CCalibrationRegion::RulersInside(const PointList& outline) const {
    for (const CRulepen* ruler : verticalRulers_) {
        if (!BothInside(ruler, outline)) {
            return false;
        }
    }
    return BothInside(extraLine_, outline) && BothInside(firstLine_, outline);
}

// Tests just the end being dragged; the other end does not change and was tested when it was
// placed.
int CCalibrationRegion::RulerPointDragged(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint& point) {
    return InArea(point) ? kAllow : kRefuse;
}

int CCalibrationRegion::RulerPointDrawn(CRulepen*, wpRect*, PointList&, wpPoint, wpPoint point) {
    return InArea(point) ? kAllow : kRefuse;
}

// Tests every point at its shifted place, before the move happens: (100, 200) dragged from (50,
// 50) to (60, 45) is tested at (110, 195). One point outside refuses the whole move, so the ruler
// keeps its shape.
int CCalibrationRegion::RulerMoved(CRulepen*, wpRect*, PointList& points, wpPoint from, wpPoint to) {
    for (const wpPoint& point : points) {
        if (!InArea(wpPoint{point.x + to.x - from.x, point.y + to.y - from.y})) {
            return kRefuse;
        }
    }
    return kAllow;
}

int CCalibrationRegion::RulerBegun(CRulepen*, wpPoint point) {
    return InArea(point) ? kAllow : kRefuse;
}

int CCalibrationRegion::AreaCornerDragged(CRulepen*, wpRect*, PointList& corners, wpPoint old, wpPoint& position) {
    if (verticalRulers_.empty()) {
        return kAllow;
    }
    // The test runs on a copy, so a refused drag leaves the polygon's corners as they were.
    PointList outline = corners;
    for (wpPoint& corner : outline) {
        // The dragged corner is known only by its old position, so old must equal a stored corner
        // exactly. Corners lying on the same spot all move in the copy.
        if (corner.x == old.x && corner.y == old.y) {
            corner = position;
        }
    }
    return RulersInside(ClosedRing(outline)) ? kAllow : kRefuse;
}

int CCalibrationRegion::AreaMoved(CRulepen* area, wpRect* bounds, PointList& corners, wpPoint from,
                                  wpPoint to) {
    wpPoint offset{};
    // The preview works out the offset for the area before anything moves; if it fails, neither
    // the area nor a ruler has changed.
    if (bounds == nullptr || !PreviewMainMove(area, bounds, corners, from, to, offset)) {
        return kRefuse;
    }
    for (CRulepen* ruler : verticalRulers_) {
        // Moving from the origin to offset passes on the previewed shift itself, not the raw
        // pointer distance, so that the rulers keep their place relative to the area.
        ruler->MoveBy(bounds, wpPoint{0, 0}, offset);
    }
    for (CRulepen* line : {extraLine_, firstLine_}) {
        if (line != nullptr) {
            line->MoveBy(bounds, wpPoint{0, 0}, offset);
        }
    }
    // Only the rulers have been moved here; this answer lets the polygon go on with its own move.
    return kAllow;
}

}  // namespace Rulepen
