/*
 * Shades the picture on one side of each line in a list. AddSubShape builds a line through the
 * factory, hooks its moves to UpDownLineMoved and lists it together with its side. From then on a
 * press is routed to the listed lines, a drag passes the spacing check, and the draw thread fills
 * one band per line from the points that line last published. The list is shared by both threads,
 * so it changes only under the mutex, and a line leaves it before it is detached.
 */
#include "rules/shapes/CUpDownLineShape.h"

#include <cmath>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

// Compared with a strict less-than, so a gap of exactly 10 is still accepted.
constexpr int kMinimumSpacing = 10;

// Runs while static objects are initialised, which makes the type name known to the registry
// without any explicit call.
[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("UpDownLine", &CreateShapeOf<CUpDownLineShape>);

// The down flag of a line's param: 0 for "UpDownStyle": "Up", 1 for any other side; -1 when the
// param is empty, not a JSON object or names no side.
int DownFlagOf(const char* param) {
    if (param == nullptr || *param == '\0') {
        return -1;
    }
    Json::Value root;
    if (!Foundation::ParseJson(param, root) || !root.isObject() || !root.isMember("UpDownStyle")) {
        return -1;
    }
    // The comparison is exact: "up" in lower case, or a value that is not a string, counts as 1
    // like "Down" does.
    const Json::Value& style = root["UpDownStyle"];
    return style.isString() && style.asString() == "Up" ? 0 : 1;
}

}  // namespace

CUpDownLineShape::CUpDownLineShape(int nodeIndex, int playerID, const ComponentContext* context)
    : CCompositeShape(nodeIndex, playerID, context) {
    factory_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRulepenFactorySet>(&hostContext_, "");
}

bool CUpDownLineShape::Init(const char* markedName, const char* /*data*/, const char* /*param*/) {
    markedName_ = markedName != nullptr ? markedName : "";
    return true;
}

bool CUpDownLineShape::Detach() {
    std::vector<UpDownLine> lines;
    {
        // The lock covers only the swap. It waits for a Draw in progress to finish with the lines,
        // and the next Draw finds an empty list.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        lines.swap(upDownLines_);
    }
    // Out of the list, no draw reaches them any more; detaching may free them.
    for (const UpDownLine& entry : lines) {
        entry.line->Detach();
    }
    // The active child may be one of the lines just detached, so the pointer must not outlive
    // them.
    activeChild_ = nullptr;
    return CRulepen::Detach();
}

// --- the pointer goes to the line under it ---

bool CUpDownLineShape::AcceptLButtonDown(int kind, WinEventArgs* event, int* bid, int* rank) {
    // A hidden or disabled set refuses the press before any line is asked.
    if (!drawState_.shown || !enabled_) {
        return false;
    }
    std::vector<CRulepen*> lines;
    for (const UpDownLine& entry : upDownLines_) {
        lines.push_back(entry.line);
    }
    return RoutePress(lines, nullptr, kind, event, bid, rank);
}

// --- the lines ---

CRulepen* CUpDownLineShape::AddSubShape(const char* markedName, const char* data, const char* param, int id) {
    // A missing name is folded into the same -1 as an unusable param, so one test rejects both
    // before anything is created.
    const int down = markedName != nullptr ? DownFlagOf(param) : -1;
    if (down < 0 || !factory_ || factory_->CreateShape.empty()) {
        return nullptr;
    }
    IRulepen* made = factory_->CreateShape(markedName, nodeIndex_, playerID_, &hostContext_);
    if (made == nullptr) {
        return nullptr;
    }
    auto* line = static_cast<CRulepen*>(made);
    // The hooks, event name and tip sink are in place before Init, because the line may already
    // use them while it loads its data.
    line->ShapeHooks().MoveVetoHook = MoveHook(this, &CUpDownLineShape::UpDownLineMoved);
    line->ShapeHooks().EventTakenHook = ChildTakenHook();
    line->SetEventName(eventName_);
    line->SetTipSink(tipSink_);
    // The id comes before Init: a line that loads its data may report at once.
    line->SetShapeID(id);
    line->Init(markedName, data, param);
    // The style keys colour the bands; the line keeps its own look.
    ApplyStyleText(param);
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Listed only after Init, so the draw thread cannot meet a line that is still loading.
        upDownLines_.push_back(UpDownLine{down, line});
    }
    Refresh();
    return line;
}

CRulepen* CUpDownLineShape::FindSubShape(int shapeID) {
    for (const UpDownLine& entry : upDownLines_) {
        if (entry.line->ShapeID() == shapeID) {
            return entry.line;
        }
    }
    return nullptr;
}

bool CUpDownLineShape::DeleteSubShape(int shapeID) {
    CRulepen* removed = nullptr;
    {
        // Unlinks the line under the lock and leaves the detaching until after it, when Draw can
        // no longer reach the line. The result is true even if no line has the id.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (auto entry = upDownLines_.begin(); entry != upDownLines_.end(); ++entry) {
            if (entry->line->ShapeID() == shapeID) {
                removed = entry->line;
                upDownLines_.erase(entry);
                break;
            }
        }
    }
    DetachPart(removed);
    return true;
}

bool CUpDownLineShape::Show(bool shown) {
    for (const UpDownLine& entry : upDownLines_) {
        entry.line->Show(shown);
    }
    return true;
}

bool CUpDownLineShape::OnOtherSelected(CRulepen* other) {
    for (const UpDownLine& entry : upDownLines_) {
        // The shape that was just selected is left out, as telling it about itself would treat it
        // as the other one.
        if (entry.line != other) {
            entry.line->OnOtherSelected(other);
        }
    }
    return true;
}

void CUpDownLineShape::NotifyState(int eventType, int preState, int curState, wpRect* rect) {
    if (eventType != 0) {
        return;
    }
    for (const UpDownLine& entry : upDownLines_) {
        entry.line->NotifyState(0, preState, curState, rect);
    }
}

std::vector<CUpDownLineShape::UpDownLine> CUpDownLineShape::Lines() {
    // Returns a copy, so the caller can walk it without the lock. The line pointers in it are
    // still the set's own and last only as long as the lines do.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return upDownLines_;
}

// --- keeping the order ---

int CUpDownLineShape::UpDownLineMoved(CRulepen* line, wpRect*, PointList& points, wpPoint from, wpPoint to) {
    if (points.empty()) {
        return 2;
    }
    const float dy = to.y - from.y;
    const float y = points.front().y;
    for (const UpDownLine& entry : upDownLines_) {
        if (entry.line->ShapeID() == line->ShapeID() || entry.line->Points().empty()) {
            continue;
        }
        const float other = entry.line->Points().front().y;
        // The product is positive only while the line stays on its side. From 100 with another
        // line at 130, a move by 40 gives 10 * -30 = -300 and is refused. A move by 25 gives -5 *
        // -30 = 150 and passes here, but its gap of 5 fails the next test; a move by 20 leaves 10
        // and is allowed.
        if ((y + dy - other) * (y - other) <= 0) {
            return 1;  // level with or past the other line
        }
        if (std::fabs(y + dy - other) < kMinimumSpacing) {
            return 1;
        }
    }
    return 2;
}

// --- the bands, on the draw thread ---

bool CUpDownLineShape::Draw(int /*node*/, long /*ignored*/, HDC dc) {
    ShapeDrawState state;
    // Without a state from the ring there is no picture rectangle or colour to draw with.
    if (!drawStateRing_.Take(state)) {
        return false;
    }
    Panekit::IWindowRender* renderer = RendererFor(dc);
    if (renderer == nullptr) {
        return true;
    }
    // Held for the whole loop, so that no line can be unlinked and detached between two bands.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const UpDownLine& entry : upDownLines_) {
        DrawBand(*renderer, dc, state, entry);
    }
    return true;
}

void CUpDownLineShape::DrawBand(Panekit::IWindowRender& renderer, HDC dc, const ShapeDrawState& state,
                                const UpDownLine& entry) {
    PointsSnapshot snapshot;
    if (!entry.line->TakePublishedPoints(snapshot) || snapshot.points.empty()) {
        return;
    }
    const float y0 = snapshot.points.front().y;
    const float width = RectWidth(state.videoRect);
    const float height = RectHeight(state.videoRect);
    // In a picture 1920 by 1080 with the line at 400, side 0 fills from (0, 0) to (1920, 400) and
    // side 1 from (0, 400) to (1920, 1080).
    const Panekit::wpPoint corner = entry.down == 0 ? Panekit::wpPoint{0, 0} : Panekit::wpPoint{0, y0};
    const Panekit::wpPoint opposite = entry.down == 0 ? Panekit::wpPoint{width, y0} : Panekit::wpPoint{width, height};
    renderer.FillRectangle(dc, &state.videoRect, corner, opposite, state.selColor);
}

}  // namespace Rulepen
