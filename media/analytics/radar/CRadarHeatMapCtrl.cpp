/*
 * Turns page calls and host signals into actions on per-player outline overlays. A page call names
 * a node, which is resolved to a window and then to the player active in it; that player's ID is
 * the key of the overlay map. Device signals go to the whole map, and each overlay compares the
 * device ID with its own. The display and player interfaces are fetched once the components are
 * loaded, so until then a page call finds no player and returns false.
 */
#include "media/analytics/radar/CRadarHeatMapCtrl.h"

#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {
namespace {

struct SplitFactors {
    const char* mode;
    float height;
    float width;
};

constexpr float kTwoThirds = 2.0f / 3.0f;
// Height comes before width in each row. With OnePlusThreeUD a 900 by 600 window gives a drawing
// area 900 wide and 400 high; with OnePlusFive it is 600 by 400.
constexpr SplitFactors kSplitFactors[] = {
    {"Original", 1.0f, 1.0f},          {"OnePlusOne", kTwoThirds, 1.0f}, {"OnePlusThreeUD", kTwoThirds, 1.0f},
    {"OnePlusThree", 0.5f, 0.5f},      {"OnePlusFive", kTwoThirds, kTwoThirds},
};

}  // namespace

CRadarHeatMapCtrl::CRadarHeatMapCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CRadarHeatMapCtrl;
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("multiScreenDiaplayCreatedSignal", fastdelegate::FastDelegate2<int, char*>(this, &C::OnSplitModeCreated));
    // Page method "EnableCRadarHeatMap": the radar's calibration outline drawn (enable) or not over the live video of window nodeIndex; false when the window plays nothing.
    bindings_.RegisterMethod("EnableCRadarHeatMap", 0,
                             Foundation::MakeComMethod(this, &C::EnableCRadarHeatMap, "nodeIndex", "enable"));
}

CRadarHeatMapCtrl::~CRadarHeatMapCtrl() {
    // Released before the map is emptied, since the connected handlers walk it.
    bindings_.Release();
    overlays_.clear();
}

void CRadarHeatMapCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    using C = CRadarHeatMapCtrl;
    using DeviceHandler = fastdelegate::FastDelegate1<unsigned int>;
    bindings_.Connect("RemoteDevicePreLogoutSignal", DeviceHandler(this, &C::OnPreLogout));
    bindings_.Connect("RemoteDeviceDisconnectSignal", DeviceHandler(this, &C::OnConnectionLost));
    bindings_.Connect("RemoteDeviceReturnSignal", DeviceHandler(this, &C::OnConnectionBack));
}

void CRadarHeatMapCtrl::OnPreLogout(unsigned int deviceID) {
    for (auto& [player, overlay] : overlays_) {
        overlay->EndWithLogin(deviceID);
    }
}

void CRadarHeatMapCtrl::OnConnectionLost(unsigned int deviceID) {
    for (auto& [player, overlay] : overlays_) {
        overlay->LoseConnection(deviceID);
    }
}

void CRadarHeatMapCtrl::OnConnectionBack(unsigned int deviceID) {
    for (auto& [player, overlay] : overlays_) {
        overlay->ConnectionBack(deviceID);
    }
}

int CRadarHeatMapCtrl::ActivePlayer(int window) const {
    // Player IDs start at 1 for the callers, so 0 stands for a missing interface as well.
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window) : 0;
}

CRadarHeatMapOP* CRadarHeatMapCtrl::OverlayOf(int playerId) const {
    const auto found = overlays_.find(playerId);
    return found == overlays_.end() ? nullptr : found->second.get();
}

CRadarHeatMapOP& CRadarHeatMapCtrl::OverlayFor(int window, int playerId) {
    std::unique_ptr<CRadarHeatMapOP>& overlay = overlays_[playerId];
    if (!overlay) {
        overlay = std::make_unique<CRadarHeatMapOP>(&context_, window, playerId);
        // A split mode may have been announced before this overlay existed; without this it would
        // draw at the full 1.0 by 1.0.
        overlay->SetFactors(heightFactor_, widthFactor_);
    }
    return *overlay;
}

bool CRadarHeatMapCtrl::EnableCRadarHeatMap(int nodeIndex, bool enable) {
    const int window = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : -1;
    const int player = ActivePlayer(window);
    if (player < 1) {
        return false;
    }
    // Switching off a player that has no overlay must not create one.
    if (OverlayOf(player) == nullptr && !enable) {
        return false;
    }
    OverlayFor(window, player).Enable(enable);
    // True means the request was passed on: the attach runs later on the device's worker and may
    // still fail.
    return true;
}

void CRadarHeatMapCtrl::OnSplitModeCreated(int window, char* modeName) {
    // A null or unlisted name matches no row and keeps the previous factors, so 0.5 by 0.5 stays
    // after OnePlusThree.
    for (const SplitFactors& factors : kSplitFactors) {
        if (modeName != nullptr && std::strcmp(modeName, factors.mode) == 0) {
            heightFactor_ = factors.height;
            widthFactor_ = factors.width;
        }
    }
    const int player = ActivePlayer(window);
    if (player > 0) {
        // May create the overlay, which stays disabled until the page enables it. Overlays of
        // other players keep their factors.
        OverlayFor(window, player).SetFactors(heightFactor_, widthFactor_);
    }
}

}  // namespace Avcore
