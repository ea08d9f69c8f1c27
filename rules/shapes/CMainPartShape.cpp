/*
 * Forwards presses, visibility, selection and state changes to one main part and a list of
 * sub-parts, and finds or removes a part by its shape ID. The main part may be missing, so its
 * methods are called only after a null check; the sub-parts are called without one. A part leaves
 * its pointer or list before it is detached, so code that runs during the detach no longer finds
 * it here.
 */
#include "rules/shapes/CMainPartShape.h"

#include <algorithm>

namespace Rulepen {

bool CMainPartShape::AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) {
    if (!drawState_.shown || !enabled_) {
        return false;
    }
    return RoutePress(subParts_, mainPart_, kind, event, bid, rank);
}

CRulepen* CMainPartShape::FindSubShape(int shapeID) {
    if (mainPart_ != nullptr && mainPart_->ShapeID() == shapeID) {
        return mainPart_;
    }
    for (CRulepen* part : subParts_) {
        if (part->ShapeID() == shapeID) {
            return part;
        }
    }
    return nullptr;
}

void CMainPartShape::DetachSubParts() {
    std::vector<CRulepen*> parts;
    // The hook and the detach run over a local copy: subParts_ is already empty, so a call back
    // into this object cannot disturb the loop.
    parts.swap(subParts_);
    for (CRulepen* part : parts) {
        OnSubPartRemoved(part);
        DetachPart(part);
    }
}

void CMainPartShape::DetachMainPart() {
    // The sub-parts go while mainPart_ is still set, so OnSubPartRemoved can still read the main
    // part.
    DetachSubParts();
    CRulepen* main = mainPart_;
    mainPart_ = nullptr;
    DetachPart(main);
}

bool CMainPartShape::DeleteSubShape(int shapeID) {
    if (mainPart_ != nullptr && mainPart_->ShapeID() == shapeID) {
        DetachMainPart();
        return true;
    }
    auto found = std::find_if(subParts_.begin(), subParts_.end(),
                              [shapeID](CRulepen* part) { return part->ShapeID() == shapeID; });
    if (found != subParts_.end()) {
        CRulepen* part = *found;
        // Erased before the hook and the detach, and not touched through the iterator afterwards.
        subParts_.erase(found);
        OnSubPartRemoved(part);
        DetachPart(part);
    }
    // An unknown ID also ends here: nothing is removed and the answer is still true.
    return true;
}

bool CMainPartShape::Show(bool shown) {
    if (mainPart_ != nullptr) {
        mainPart_->Show(shown);
    }
    for (CRulepen* part : subParts_) {
        part->Show(shown);
    }
    return true;
}

bool CMainPartShape::OnOtherSelected(CRulepen* other) {
    if (mainPart_ != nullptr && mainPart_ != other) {
        mainPart_->OnOtherSelected(other);
    }
    for (CRulepen* part : subParts_) {
        if (part != other) {
            part->OnOtherSelected(other);
        }
    }
    return true;
}

void CMainPartShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    if (eventType == 0) {
        for (CRulepen* part : subParts_) {
            part->NotifyState(0, preState, curState, rect);
        }
    }
    if (mainPart_ != nullptr) {
        mainPart_->NotifyState(eventType, preState, curState, rect);
    }
}

bool CMainPartShape::Init(const char* markedName, const char*, const char*) {
    markedName_ = markedName != nullptr ? markedName : "";
    return true;
}

bool CMainPartShape::Detach() {
    DetachMainPart();
    activeChild_ = nullptr;
    return CRulepen::Detach();
}

PointList CMainPartShape::PointsOf(CRulepen* part) {
    std::vector<wpPoint> points;
    part->GetPoints(&points);
    return points;
}

PointList CMainPartShape::MainOutline() const {
    return mainPart_ == nullptr ? PointList{} : ClosedRing(PointsOf(mainPart_));
}

}  // namespace Rulepen
