#include "media/calibration/CMeasureDistance.h"

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/core/RectHelpers.h"
#include "media/core/WinEventKey.h"

namespace Avcore {

namespace {

constexpr int kPrimaryBid = 4;
constexpr int kSecondaryBid = 6;

}  // namespace

CMeasureDistance::CMeasureDistance(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CMeasureDistance;
    // Page method "ActiveMeasureDistance": distance measuring on the selected window (enable): each click is sent as "MeasureDistance"; true.
    bindings_.RegisterMethod("ActiveMeasureDistance", 0,
                             Foundation::MakeComMethod(this, &C::ActiveMeasureDistance, "enable"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    // The window's handler table is the display's: it is left before the components are released.
    bindings_.Connect("ImplComPreRelease", fastdelegate::FastDelegate0<>(this, &C::Leave));
}

CMeasureDistance::~CMeasureDistance() {
    bindings_.Release();
    Leave();
}

void CMeasureDistance::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

int CMeasureDistance::SelectedWindow() const {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
}

void CMeasureDistance::Leave() {
    if (joinedKey_ >= 0 && display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(joinedKey_, this);
    }
    joinedKey_ = -1;
}

bool CMeasureDistance::ActiveMeasureDistance(bool enable) {
    enabled_ = enable;
    // It leaves the window it joined, whichever window is selected now, so no window keeps it.
    Leave();
    if (enable && display_ && !display_->RegisterWinEventHandler.empty()) {
        joinedKey_ = WinEventKeyOf(display_.get(), SelectedWindow());
        display_->RegisterWinEventHandler(joinedKey_, this);
    }
    return true;
}

bool CMeasureDistance::AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) {
    if (primary != nullptr) {
        *primary = kPrimaryBid;
    }
    if (secondary != nullptr) {
        *secondary = kSecondaryBid;
    }
    return enabled_;
}

int CMeasureDistance::OnLButtonUp(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    const GridPoint grid = PointToGrid(wpPoint{static_cast<float>(event->x), static_cast<float>(event->y)},
                                       static_cast<int>(RectWidth(event->windowRect)),
                                       static_cast<int>(RectHeight(event->windowRect)));
    Json::Value params;
    params["winID"] = SelectedWindow();
    params["x"] = grid.x;
    params["y"] = grid.y;
    // Page event "MeasureDistance" {winID, x, y}: a point clicked for distance measuring, on the 8192 grid.
    Foundation::FirePageEvent(&context_, "MeasureDistance", params);
    return 1;
}

}  // namespace Avcore
