/*
 * Holds a pair of rectangles, a big and a small one, and keeps the small one smaller in both width
 * and height. AddSubShape creates the boxes through the shape registry and hooks them up to the
 * checks at the end, which compare one box's planned size with the other's finished one. A press
 * is offered to the boxes in turn, and the one that takes it becomes activeChild_. The filter has
 * no points of its own; showing, selecting and detaching are passed on to whichever boxes exist.
 */
#include "rules/shapes/CBigSmallFilter.h"

#include <cmath>

#include "framework/JsonText.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

constexpr const char* kBigName = "DRectBig";
constexpr const char* kSmallName = "DRectSmall";
constexpr int kGridCentre = 4096;

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("BigSmallFilterBox", &CreateShapeOf<CBigSmallFilter>);

// {"Rectangle": [w, h]} -> the w x h box centred on the grid; "" stays "" (drawn by the user);
// false for data without a "Rectangle" of two or more elements.
bool CentredBoxData(const char* data, std::string& boxData) {
    boxData.clear();
    // No data is a success with an empty text, not an error: the box is still to be drawn.
    if (data == nullptr || *data == '\0') {
        return true;
    }
    Json::Value root;
    if (!Foundation::ParseJson(data, root) || !root.isObject() || !root["Rectangle"].isArray() ||
        root["Rectangle"].size() < 2 || !root["Rectangle"][0].isInt() || !root["Rectangle"][1].isInt()) {
        return false;
    }
    const int w = root["Rectangle"][0].asInt();
    const int h = root["Rectangle"][1].asInt();
    Json::Value corners(Json::arrayValue);
    Json::Value first(Json::arrayValue);
    // A size of [1000, 600] gives the corners (3596, 3796) and (4596, 4396). Halving drops the
    // remainder, so a width of 5 becomes 4.
    first.append(kGridCentre - w / 2);
    first.append(kGridCentre - h / 2);
    Json::Value second(Json::arrayValue);
    second.append(kGridCentre + w / 2);
    second.append(kGridCentre + h / 2);
    corners.append(first);
    corners.append(second);
    Json::Value box(Json::objectValue);
    box["Rectangle"] = corners;
    boxData = Foundation::WriteFastJson(box);
    return true;
}

float Span(const wpPoint& a, const wpPoint& b, bool horizontal) {
    return std::fabs(horizontal ? b.x - a.x : b.y - a.y);
}

}  // namespace

bool CBigSmallFilter::Init(const char* markedName, const char* /*data*/, const char* /*param*/) {
    markedName_ = markedName != nullptr ? markedName : "";
    return true;
}

bool CBigSmallFilter::Detach() {
    // Walks over the addresses of the members so that each pointer can be cleared once its box is
    // detached; a second Detach then finds nothing to do.
    for (CBigSmallRectangle** box : {&bigBox_, &smallBox_}) {
        if (*box != nullptr) {
            (*box)->Detach();
            *box = nullptr;
        }
    }
    activeChild_ = nullptr;
    return CRulepen::Detach();
}

// --- the pointer goes to the box that takes the press ---

bool CBigSmallFilter::AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) {
    if (!drawState_.shown || !enabled_) {
        return false;
    }
    activeChild_ = nullptr;
    // The small box is asked first, since it can lie inside the big one, which would otherwise
    // take its presses. A box that accepts with a rank of 3 or less is passed over.
    for (CBigSmallRectangle* box : {smallBox_, bigBox_}) {
        if (box == nullptr) {
            continue;
        }
        int boxRank = 0;
        if (box->AcceptLButtonDown(kind, event, bid, &boxRank) && boxRank > 3) {
            activeChild_ = box;
            if (rank != nullptr) {
                *rank = boxRank;
            }
            break;
        }
    }
    // Replaces whatever a box wrote here, even when no box took the press.
    if (bid != nullptr) {
        *bid = kPartsBid;
    }
    return activeChild_ != nullptr;
}

// --- the boxes ---

CRulepen* CBigSmallFilter::AddSubShape(const char* markedName, const char* data, const char* param, int id) {
    if (markedName == nullptr) {
        return nullptr;
    }
    const std::string name = markedName;
    const bool big = name == kBigName;
    // Refuses unknown names and a second box of the same kind, so the existing box is never
    // overwritten.
    if ((!big && name != kSmallName) || (big && bigBox_ != nullptr) || (!big && smallBox_ != nullptr)) {
        return nullptr;
    }
    std::string boxData;
    // Checked before the box is created, so bad data leaves nothing behind to undo.
    if (!CentredBoxData(data, boxData)) {
        return nullptr;
    }
    // The cast is unchecked and relies on the registry creating a CBigSmallRectangle under this
    // name.
    auto* box = static_cast<CBigSmallRectangle*>(
        ShapeTypeRegistry::Instance().Create("BigSmallRectangle", nodeIndex_, playerID_, &hostContext_));
    if (box == nullptr) {
        return nullptr;
    }
    // Both boxes get this query, and it always answers with the small box's rectangle. The hooks,
    // event name, id and tip sink are in place before Init runs.
    box->SetPeerRectQuery(CBigSmallRectangle::PeerRectQuery(this, &CBigSmallFilter::SmallBoxRect));
    box->ShapeHooks().EventTakenHook = TakenHook(static_cast<CRulepen*>(this), &CRulepen::OnEventTaken);
    box->SetEventName(eventName_);
    box->SetShapeID(id);
    box->SetTipSink(tipSink_);
    box->Init(markedName, boxData.c_str(), param);
    box->ApplyStyleText(param);
    if (big) {
        bigBox_ = box;
        box->ShapeHooks().ResizeVetoHook = ResizeHook(this, &CBigSmallFilter::BigBoxCheck);
        box->SetLineThickness(3);
    } else {
        smallBox_ = box;
        box->ShapeHooks().ResizeVetoHook = ResizeHook(this, &CBigSmallFilter::SmallBoxResizeCheck);
        // The small box is also checked while it is being drawn; the big one has no such check
        // here.
        box->ShapeHooks().DrawVetoHook = MoveHook(this, &CBigSmallFilter::SmallBoxDrawCheck);
        box->SetLineThickness(1);
    }
    box->Enable(true);
    box->Refresh();
    return box;
}

CRulepen* CBigSmallFilter::FindSubShape(int shapeID) {
    if (bigBox_ != nullptr && bigBox_->ShapeID() == shapeID) {
        return bigBox_;
    }
    if (smallBox_ != nullptr && smallBox_->ShapeID() == shapeID) {
        return smallBox_;
    }
    return nullptr;
}

bool CBigSmallFilter::DeleteSubShape(int shapeID) {
    for (CBigSmallRectangle** box : {&bigBox_, &smallBox_}) {
        if (*box != nullptr && (*box)->ShapeID() == shapeID) {
            // Forgets the active box before it is detached, so that activeChild_ does not go on
            // pointing at it.
            if (activeChild_ == *box) {
                activeChild_ = nullptr;
            }
            (*box)->Detach();
            *box = nullptr;
        }
    }
    return true;
}

bool CBigSmallFilter::Show(bool shown) {
    for (CBigSmallRectangle* box : {bigBox_, smallBox_}) {
        if (box != nullptr) {
            box->Show(shown);
        }
    }
    return true;
}

bool CBigSmallFilter::OnOtherSelected(CRulepen* other) {
    for (CBigSmallRectangle* box : {bigBox_, smallBox_}) {
        if (box != nullptr && box != other) {
            box->OnOtherSelected(other);
        }
    }
    return true;
}

// --- keeping the order ---

int CBigSmallFilter::BigBoxCheck(CRulepen*, wpRect*, PointList& corners, wpPoint, wpPoint&) {
    // With no finished small box there is nothing to compare, and the answer is 2, the same as for
    // a size that keeps the order; 1 means the order would break. Against a small box of 100 by
    // 80, a big box of 120 by 80 gets 1, because equal heights are not enough.
    if (!Finished(smallBox_) || corners.size() < 3) {
        return 2;
    }
    const PointList& small = smallBox_->Points();
    const bool wider = Span(corners[0], corners[2], true) > Span(small[0], small[2], true);
    const bool higher = Span(corners[0], corners[2], false) > Span(small[0], small[2], false);
    return wider && higher ? 2 : 1;
}

int CBigSmallFilter::SmallBoxResizeCheck(CRulepen*, wpRect*, PointList&, wpPoint anchor, wpPoint& pointer) {
    if (!Finished(bigBox_)) {
        return 2;
    }
    const PointList& big = bigBox_->Points();
    // The anchor and the pointer are opposite corners of the size being tried, so the check works
    // before the box's own points have changed.
    const bool narrower = Span(anchor, pointer, true) < Span(big[0], big[2], true);
    const bool lower = Span(anchor, pointer, false) < Span(big[0], big[2], false);
    return narrower && lower ? 2 : 1;
}

int CBigSmallFilter::SmallBoxDrawCheck(CRulepen* shape, wpRect* bounds, PointList& points, wpPoint anchor,
                                       wpPoint pointer) {
    // The pointer arrives by value here, so the resize check refers to this copy and the caller's
    // point stays untouched.
    return SmallBoxResizeCheck(shape, bounds, points, anchor, pointer);
}

wpRect CBigSmallFilter::SmallBoxRect() {
    if (!Finished(smallBox_)) {
        // An empty rectangle stands for a small box that is absent or unfinished. Otherwise the
        // opposite corners 0 and 2 describe the whole box.
        return wpRect{0, 0, 0, 0};
    }
    const PointList& small = smallBox_->Points();
    return wpRect{small[0].x, small[0].y, small[2].x, small[2].y};
}

}  // namespace Rulepen
