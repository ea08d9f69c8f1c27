/*
 * Keeps the shapes of one window in a map from ID to shape and draws one tip text over that
 * window. Calls for a shape go to the map first and then to the sub-shapes that each main shape
 * holds itself. The tip takes a separate path: the setters write it into a shared state under a
 * lock and ask for a repaint, and the player's draw signal later reads it back in DrawTip. The
 * shape map has no lock; only the tip state does.
 */
#include "rules/shapes/CRulepenContainer.h"

#include "framework/ComponentHelpers.h"
#include "framework/ISignal.h"
#include "rules/shapes/CallRectSlot.h"
#include "rules/shapes/RepaintWindowOverlay.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

// The owner of the tip's draw connection: it keeps the tip state until the signal lets go of the
// connection, which is after the last draw that runs with it.
class TipOwner final : public Foundation::ISignal::IDestructor {
  public:
    explicit TipOwner(std::shared_ptr<CRulepenContainer::TipState> state) : state_(std::move(state)) {}
    // Empty because the work is done by destruction: when the signal deletes this object, state_
    // drops its reference.
    void Notify() override {}

  private:
    std::shared_ptr<CRulepenContainer::TipState> state_;
};

}  // namespace

bool CRulepenContainer::TipState::DrawTip(int node, long /*ignored*/, HDC dc) {
    std::string tipText;
    Color tipColor{};
    {
        // The lock covers only this copy, so a setter never waits for the measuring and drawing
        // below.
        std::lock_guard<std::mutex> lock(mutex);
        if (!visible) {
            return false;
        }
        tipText = text;
        tipColor = color;
    }
    if (!display || display->GetWindowRenderer.empty()) {
        return true;
    }
    const wpRect rect = CallRectSlot(display->GetWindowDisplayRect, node);
    Panekit::IWindowRender* renderer = display->GetWindowRenderer(node, dc);
    if (renderer == nullptr) {
        return true;
    }
    Panekit::wpPen pen{};
    pen.red = tipColor.red;
    pen.green = tipColor.green;
    pen.blue = tipColor.blue;
    pen.alpha = tipColor.alpha;
    float width = 0;
    float height = 0;
    renderer->MeasureText(dc, &rect, &pen, tipText.c_str(), &width, &height);
    // Centres the text, but never starts it left of the window: in a width of 640, a text 200 wide
    // starts at 220, while one 800 wide would give -80 and starts at 0.
    float x = RectWidth(rect) * 0.5f - width * 0.5f;
    if (x <= 0) {
        x = 0;
    }
    renderer->DrawTextAt(dc, Panekit::wpPoint{x, RectHeight(rect) * 0.5f}, &pen, tipText.c_str(), 0, 1);
    return true;
}

CRulepenContainer::CRulepenContainer(const ComponentContext* context, int nodeIndex, int playerID)
    : nodeIndex_(nodeIndex), playerID_(playerID), tip_(std::make_shared<TipState>()) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(hostContext_, *context);
    }
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&hostContext_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&hostContext_, "");
    // Set before the connection is made, because DrawTip reads display without the lock and may
    // run as soon as the signal knows it.
    tip_->display = display_;
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerID_, TipDelegate(), new TipOwner(tip_));
    }
}

CRulepenContainer::~CRulepenContainer() {
    DeleteAll();
    if (players_ && !players_->DisconnectDraw.empty()) {
        // The delegate is built again from the same state object and method, so it matches the one
        // given to ConnectDraw.
        players_->DisconnectDraw(playerID_, TipDelegate());
    }
}

CRulepen* CRulepenContainer::CreateMainShape(const char* eventName, const char* shapeType,
                                             const char* markedName, const char* data, const char* param,
                                             int shapeID) {
    CRulepen* shape = ShapeTypeRegistry::Instance().Create(shapeType != nullptr ? shapeType : "", nodeIndex_,
                                                           playerID_, &hostContext_);
    // Tested before the map is touched, so an unknown type leaves a shape already stored under
    // this ID in place.
    if (shape == nullptr) {
        return nullptr;
    }
    auto existing = shapes_.find(shapeID);
    if (existing != shapes_.end() && existing->second != shape) {
        // The map holds plain pointers, so overwriting the entry alone would not let the old shape
        // go.
        existing->second->Detach();
    }
    shapes_[shapeID] = shape;
    shape->SetEventName(eventName != nullptr ? eventName : "");
    // The id comes before Init: a shape that loads its data may report at once.
    shape->SetShapeID(shapeID);
    shape->SetTipSink(CRulepen::TipSink(this, &CRulepenContainer::SetTip));
    shape->Init(markedName, data, param);
    shape->ApplyStyleText(param);
    shape->SetShowName(markedName);
    return shape;
}

CRulepen* CRulepenContainer::AddSubShape(int mainShapeID, const char* markedName, const char* data,
                                         const char* param, int newID) {
    auto found = shapes_.find(mainShapeID);
    if (found == shapes_.end()) {
        return nullptr;
    }
    return found->second->AddSubShape(markedName, data, param, newID);
}

CRulepen* CRulepenContainer::FindShape(int shapeID) {
    // Goes in ID order and looks into each shape's parts on the way: with main shapes 3 and 7, a
    // search for 7 first asks 3 for a part of that ID.
    for (const auto& [id, shape] : shapes_) {
        if (id == shapeID) {
            return shape;
        }
        if (CRulepen* sub = shape->FindSubShape(shapeID)) {
            return sub;
        }
    }
    return nullptr;
}

bool CRulepenContainer::DeleteShape(int shapeID) {
    auto found = shapes_.find(shapeID);
    if (found != shapes_.end()) {
        if (found->second == tipShape_) {
            SetTipText("");
            tipShape_ = nullptr;
        }
        CRulepen* shape = found->second;
        // Erased before Detach, so a lookup made while the shape detaches no longer finds it.
        shapes_.erase(found);
        shape->Detach();
        return true;
    }
    // Composites answer true for any id: the one that holds the part is asked first, so that an
    // earlier composite does not end the search.
    for (const auto& [id, shape] : shapes_) {
        if (shape->FindSubShape(shapeID) != nullptr) {
            return shape->DeleteSubShape(shapeID);
        }
    }
    // Reached only when no shape reports the part; the first one that answers true ends the
    // search.
    for (const auto& [id, shape] : shapes_) {
        if (shape->DeleteSubShape(shapeID)) {
            return true;
        }
    }
    return false;
}

bool CRulepenContainer::DeleteAll() {
    std::map<int, CRulepen*> shapes;
    // Emptied by swap first, so the loop runs over a local map that calls back into the container
    // cannot change.
    shapes.swap(shapes_);
    for (const auto& [id, shape] : shapes) {
        shape->Detach();
    }
    tipShape_ = nullptr;
    SetTipText("");
    return true;
}

bool CRulepenContainer::Enable(bool enabled) {
    // A repeated value is not forwarded, so shapes switched singly through their own Enable keep
    // their setting.
    if (enabled == enabled_) {
        return true;
    }
    enabled_ = enabled;
    for (const auto& [id, shape] : shapes_) {
        shape->Enable(enabled);
    }
    return true;
}

void CRulepenContainer::OnShapeSelected(CRulepen* selected) {
    for (const auto& [id, shape] : shapes_) {
        // Compares main shapes only: when a sub-shape is selected, its main shape is notified as
        // well.
        if (shape != selected) {
            shape->OnOtherSelected(selected);
        }
    }
}

bool CRulepenContainer::SetTip(CRulepen* shape, const char* text, const Color& color) {
    tipShape_ = shape;
    {
        // Text and colour change under one lock, so a draw never pairs the new text with the old
        // colour.
        std::lock_guard<std::mutex> lock(tip_->mutex);
        tip_->text = text != nullptr ? text : "";
        tip_->color = color;
    }
    // Called after the lock is released: the mutex is not recursive, and a repaint that drew at
    // once on this thread would need it in DrawTip.
    RepaintTip();
    return true;
}

// Changes the text alone; the colour and tipShape_ stay as the last SetTip left them. Null counts
// as an empty text.
void CRulepenContainer::SetTipText(const char* text) {
    {
        std::lock_guard<std::mutex> lock(tip_->mutex);
        tip_->text = text != nullptr ? text : "";
    }
    RepaintTip();
}

void CRulepenContainer::SetTipVisible(bool visible) {
    {
        std::lock_guard<std::mutex> lock(tip_->mutex);
        // The text is kept while hidden, so showing the tip again needs no new SetTip.
        tip_->visible = visible;
    }
    RepaintTip();
}

std::string CRulepenContainer::TipText() {
    std::lock_guard<std::mutex> lock(tip_->mutex);
    return tip_->text;
}

void CRulepenContainer::RepaintTip() {
    RepaintWindowOverlay(display_.get(), nodeIndex_);
}

}  // namespace Rulepen
