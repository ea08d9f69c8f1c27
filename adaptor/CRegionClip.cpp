#include "adaptor/CRegionClip.h"

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/IRulepen.h"

namespace Tilebridge {

namespace {

using Signal0Handler = fastdelegate::FastDelegate0<>;

constexpr const char* kMarkedName = "clipShape";

Json::Value Pair(int first, int second) {
    Json::Value pair(Json::arrayValue);
    pair.append(first);
    pair.append(second);
    return pair;
}

}  // namespace

CRegionClip::CRegionClip(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    Foundation::ConnectHostSignal(&context_, "ImplComLoaded",
                                  Signal0Handler(this, &CRegionClip::OnImplComLoaded));
    Foundation::ConnectHostSignal(&context_, "ImplComPreRelease",
                                  Signal0Handler(this, &CRegionClip::OnImplComPreRelease));
    if (!context_.RegisterMethod.empty()) {
        // Page method "RegionClip": an adjustable clipping box over the selected window for a picture of width x height, starting at (left, top, right, buttom) in picture pixels; 0 when shown, -1 without a size or when the window plays nothing.
        context_.RegisterMethod("RegionClip", 0,
                                Foundation::MakeComMethod(this, &CRegionClip::RegionClip, "width", "height",
                                                          "left", "top", "right", "buttom"));
    }
}

CRegionClip::~CRegionClip() {
    Foundation::DisconnectHostSignal(&context_, "ImplComLoaded",
                                     Signal0Handler(this, &CRegionClip::OnImplComLoaded));
    Foundation::DisconnectHostSignal(&context_, "ImplComPreRelease",
                                     Signal0Handler(this, &CRegionClip::OnImplComPreRelease));
}

void CRegionClip::OnImplComLoaded() {
    shapeFactory_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRulepenFactorySet>(&context_, "");
    displaySet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    playerSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

// The components are about to go while they can all still be reached: the clip leaves its window
// and player now, so that it is not left behind undeleted.
void CRegionClip::OnImplComPreRelease() {
    DetachClip();
}

void CRegionClip::DetachClip() {
    Rulepen::IRulepen* clip = clip_;
    clip_ = nullptr;
    if (clip != nullptr) {
        clip->Detach();
    }
}

int CRegionClip::SelectedNode() {
    return displaySet_ && !displaySet_->GetSelectedWindowId.empty() ? displaySet_->GetSelectedWindowId() : 0;
}

int CRegionClip::ActivePlayerOf(int node) {
    return playerSet_ && !playerSet_->GetActivePlayer.empty() ? playerSet_->GetActivePlayer(node) : 0;
}

std::string CRegionClip::ClipData(int width, int height, int left, int top, int right, int buttom) {
    Json::Value pairs(Json::arrayValue);
    pairs.append(Pair(width, height));
    pairs.append(Pair(left, top));
    pairs.append(Pair(right, buttom));
    Json::Value data(Json::objectValue);
    data[kMarkedName] = pairs;
    return Foundation::WriteStyledJson(data);
}

int CRegionClip::RegionClip(int width, int height, int left, int top, int right, int buttom) {
    DetachClip();
    if (width == 0 && height == 0) {
        return -1;
    }
    const int node = SelectedNode();
    const int player = ActivePlayerOf(node);
    if (node < 0 || player < 0) {
        return -1;
    }
    if (!shapeFactory_ || shapeFactory_->CreateShape.empty()) {
        return -1;
    }
    Rulepen::IRulepen* shape = shapeFactory_->CreateShape("RegionClip", node, player, &context_);
    if (shape == nullptr) {
        return -1;
    }
    clip_ = shape;
    // A clip that refuses its data stays the current one.
    shape->Init(kMarkedName, ClipData(width, height, left, top, right, buttom).c_str(), "");
    return 0;
}

}  // namespace Tilebridge
