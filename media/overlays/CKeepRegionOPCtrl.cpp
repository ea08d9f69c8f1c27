#include "media/overlays/CKeepRegionOPCtrl.h"

#include <json/json.h>

#include <algorithm>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

CKeepRegionOPCtrl::CKeepRegionOPCtrl(const ComponentContext* context)
    : shapeCallback_(this, &CKeepRegionOPCtrl::OnShapeEvent), timerHandler_(this, &CKeepRegionOPCtrl::OnKeepTimer) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CKeepRegionOPCtrl;
    using Foundation::MakeComMethod;
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    // Page method "SetKeepRegionTime": how long (milliseconds) a drawn keep region stays shown before it clears; false below 1.
    bindings_.RegisterMethod("SetKeepRegionTime", 0, MakeComMethod(this, &C::SetKeepRegionTime, "time", "nViewIndex"));
    // Page method "ActiveKeepRegion": drawing a keep region (a box) by mouse on the window of nViewIndex on (enable) or off; each box sent as "KeepRegionInfo"; false when the window plays nothing.
    bindings_.RegisterMethod("ActiveKeepRegion", 0, MakeComMethod(this, &C::ActiveKeepRegion, "enable", "nViewIndex"));
    // Page method "SetKeepRegionTip": the tip shown in the selected window's keep region; true.
    bindings_.RegisterMethod("SetKeepRegionTip", 0, MakeComMethod(this, &C::SetKeepRegionTip, "tip", "nViewIndex"));
}

CKeepRegionOPCtrl::~CKeepRegionOPCtrl() {
    bindings_.Release();
    // Every pending keep timer goes, not only the last one started: none may call a dead control.
    KillAllTimers();
}

void CKeepRegionOPCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    factory_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRulepenFactorySet>(&context_, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
}

void CKeepRegionOPCtrl::KillAllTimers() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (timers_ && !timers_->KillTimer.empty()) {
        for (const auto& [id, node] : timerNodes_) {
            timers_->KillTimer(id);
        }
    }
    timerNodes_.clear();
    lastTimerId_ = 0;
}

float CKeepRegionOPCtrl::PixelToGrid(float pixel, int size) {
    if (size <= 0) {
        return 0;
    }
    return std::min(kGridMost, pixel * kGridMost / static_cast<float>(size));
}

int CKeepRegionOPCtrl::NodeOfView(int viewIndex) const {
    return display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(viewIndex, 0) : -1;
}

int CKeepRegionOPCtrl::ActivePlayerOf(int node) const {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
}

Rulepen::IRulepen* CKeepRegionOPCtrl::ShapeOf(int node) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto found = shapes_.find(node);
    return found == shapes_.end() ? nullptr : found->second;
}

size_t CKeepRegionOPCtrl::PendingTimers() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return timerNodes_.size();
}

// Page methods.

bool CKeepRegionOPCtrl::SetKeepRegionTime(int time, int /*viewIndex*/) {
    if (time < 1) {
        return false;
    }
    keepTime_ = time;
    return true;
}

bool CKeepRegionOPCtrl::ActiveKeepRegion(bool enable, int viewIndex) {
    const int node = NodeOfView(viewIndex);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto found = shapes_.find(node);
    if (!enable) {
        if (found != shapes_.end()) {
            Rulepen::IRulepen* shape = found->second;
            shapes_.erase(found);
            shape->Redraw();
            shape->Enable(false);
            shape->Detach();  // the shape is dead from here on
        }
        return true;
    }
    const int player = ActivePlayerOf(node);
    if (player < 1) {
        return false;
    }
    Rulepen::IRulepen* shape = found != shapes_.end() ? found->second : nullptr;
    const bool made = shape == nullptr;
    if (made) {
        if (!factory_ || factory_->CreateShape.empty()) {
            return false;
        }
        shape = factory_->CreateShape("Rectangle", node, player, &context_);
        if (shape == nullptr) {
            return false;
        }
    }
    shape->Redraw();
    shape->SetColor(false, static_cast<int>(red_), static_cast<int>(green_), static_cast<int>(blue_));
    shape->SetColor(true, static_cast<int>(red_), static_cast<int>(green_), static_cast<int>(blue_));
    shape->SetEventCallback(&shapeCallback_);
    shape->Enable(true);
    if (made) {
        shapes_[node] = shape;
    }
    return true;
}

bool CKeepRegionOPCtrl::SetKeepRegionTip(const char* tip, int /*viewIndex*/) {
    const int node =
        display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : -1;
    if (Rulepen::IRulepen* shape = ShapeOf(node)) {
        shape->SetShowName(tip != nullptr ? tip : "");
    }
    return true;
}

// The shape's report and the keep timer.

bool CKeepRegionOPCtrl::OnShapeEvent(Rulepen::IRulepen* /*shape*/, int /*state*/, const Rulepen::wpPoint* points,
                                     int* count) {
    if (points == nullptr || count == nullptr || *count < 4) {
        return false;
    }
    const int node =
        display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : -1;
    const wpRect rect = display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(node)
                                                                            : wpRect{0, 0, 0, 0};
    const int width = static_cast<int>(rect.right - rect.left);
    const int height = static_cast<int>(rect.bottom - rect.top);
    const int player = ActivePlayerOf(node);
    const int channel = players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(player) : 0;

    Json::Value params(Json::objectValue);
    params["winID"] = node;
    params["channelID"] = channel;
    params["left"] = PixelToGrid(points[0].x, width);
    params["top"] = PixelToGrid(points[0].y, height);
    params["right"] = PixelToGrid(points[2].x, width);
    params["bottom"] = PixelToGrid(points[2].y, height);
    // Page event "KeepRegionInfo" {winID, channelID, left, top, right, bottom}: a keep region drawn by mouse, on the 8192 grid.
    Foundation::FirePageEvent(&context_, "KeepRegionInfo", params);

    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (Rulepen::IRulepen* kept = ShapeOf(node)) {
        kept->Select(false);
        kept->Enable(false);  // stays shown, frozen, until the keep timer
    }
    if (timers_ && !timers_->AddTimer.empty()) {
        const uint64_t id = timers_->AddTimer(static_cast<uint64_t>(keepTime_), &timerHandler_);
        lastTimerId_ = id;
        timerNodes_[id] = node;
    }
    return true;
}

int CKeepRegionOPCtrl::OnKeepTimer(uint64_t timerId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto found = timerNodes_.find(timerId);
    if (found == timerNodes_.end()) {
        return -1;
    }
    if (Rulepen::IRulepen* shape = ShapeOf(found->second)) {
        if (timers_ && !timers_->KillTimer.empty()) {
            timers_->KillTimer(timerId);
        }
        shape->Redraw();  // clears the rectangle and starts the next one
        shape->Enable(true);
        shape->SetShowName("");
    }
    timerNodes_.erase(timerId);
    return -1;
}

}  // namespace Avcore
