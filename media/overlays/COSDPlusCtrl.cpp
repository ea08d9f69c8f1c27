#include "media/overlays/COSDPlusCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/LocalPath.h"
#include "media/overlays/CPictureSourceFactory.h"

namespace Avcore {

COSDPlusCtrl::COSDPlusCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = COSDPlusCtrl;
    using Foundation::MakeComMethod;
    // Page method "SetOSDEnable": the device's on-screen texts drawn over the selected window (state) or not; false when that changes nothing.
    bindings_.RegisterMethod("SetOSDEnable", 0, MakeComMethod(this, &C::SetOSDEnable, "state"));
    // Page method "PictureAddOSD": writes picSrc with the texts osdInfo drawn on it into picDst; false for a source or a destination outside the page folders or when the picture cannot be made.
    bindings_.RegisterMethod("PictureAddOSD", 0,
                             MakeComMethod(this, &C::PictureAddOSD, "picSrc", "osdInfo", "picDst"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("ImplComPreRelease", fastdelegate::FastDelegate0<>(this, &C::OnPreRelease));
}

COSDPlusCtrl::~COSDPlusCtrl() {
    bindings_.Release();
    overlays_.clear();
}

void COSDPlusCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

int COSDPlusCtrl::SelectedNode() const {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : -1;
}

COSDPlus* COSDPlusCtrl::OverlayOf(int nodeIndex) const {
    auto found = overlays_.find(nodeIndex);
    return found == overlays_.end() ? nullptr : found->second.get();
}

bool COSDPlusCtrl::SetOSDEnable(bool state) {
    const int node = SelectedNode();
    if (node < 0) {
        return false;
    }
    std::unique_ptr<COSDPlus>& overlay = overlays_[node];
    if (!overlay) {
        if (!state) {
            overlays_.erase(node);
            return false;
        }
        overlay = std::make_unique<COSDPlus>(&context_, node);
    }
    return overlay->Enable(state);
}

bool COSDPlusCtrl::PictureAddOSD(const Foundation::ReadPath& picSrc, const char* osdInfo,
                                 const Foundation::WritePath& picDst) {
    if (!picSrc || !picDst) {
        return false;
    }
    std::unique_ptr<IPictureSource> source(CPictureSourceFactory().Create("Picture", &context_, SelectedNode(), 0, 0));
    if (!source) {
        return false;
    }
    source->SetSource(picSrc.c_str(), osdInfo);
    int width = kPictureWidth;
    int height = kPictureHeight;
    return source->Fetch(picDst.c_str(), width, height);
}

}  // namespace Avcore
