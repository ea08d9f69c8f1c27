#include "media/overlays/COSDPlusCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/LocalPath.h"
#include "framework/MethodRegistry.h"

namespace Avcore {

COSDPlusCtrl::COSDPlusCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = COSDPlusCtrl;
    using Foundation::MakeComMethod;
    // Page method "SetOSDEnable": the device's on-screen texts drawn over the selected window (state) or not; false when that changes nothing.
    bindings_.RegisterMethod("SetOSDEnable", 0, MakeComMethod(this, &C::SetOSDEnable, "state"));
    // Page method "PictureAddOSD": writes picSrc with the texts osdInfo drawn on it into picDst; false for a source or a destination outside the page folders or when the picture cannot be made. Answered later, once the page's worker wrote it.
    bindings_.RegisterMethod("PictureAddOSD", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::PictureAddOSDLater, "picSrc", "osdInfo", "picDst", "id"));
    // Page method "PictureAddOSD" (picSrc, osdInfo, picDst): the same for a caller that waits (the page host, the older interface).
    bindings_.RegisterMethod("PictureAddOSD", 0,
                             MakeComMethod(this, &C::PictureAddOSD, "picSrc", "osdInfo", "picDst"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("ImplComPreRelease", fastdelegate::FastDelegate0<>(this, &C::OnPreRelease));
}

COSDPlusCtrl::~COSDPlusCtrl() {
    alive_->store(false);
    bindings_.Release();
    overlays_.clear();
}

void COSDPlusCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    pageWorker_ = Foundation::QueryInterfaceSetOf<CPageWorker>(&context_, "");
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

bool COSDPlusCtrl::PrepareCaption(const Foundation::ReadPath& picSrc, const char* osdInfo,
                                  const Foundation::WritePath& picDst, CPictureFromPicture::Captioning& out) {
    if (!picSrc || !picDst) {
        return false;
    }
    CPictureFromPicture source(&context_, SelectedNode());
    source.SetSource(picSrc.c_str(), osdInfo);
    return source.Prepare(kPictureWidth, kPictureHeight, out);
}

bool COSDPlusCtrl::PictureAddOSD(const Foundation::ReadPath& picSrc, const char* osdInfo,
                                 const Foundation::WritePath& picDst) {
    CPictureFromPicture::Captioning captioning;
    return PrepareCaption(picSrc, osdInfo, picDst, captioning) && CPictureFromPicture::Write(captioning, picDst.c_str());
}

void COSDPlusCtrl::PictureAddOSDLater(const Foundation::ReadPath& picSrc, const char* osdInfo,
                                      const Foundation::WritePath& picDst, int id) {
    CPictureFromPicture::Captioning captioning;
    if (!PrepareCaption(picSrc, osdInfo, picDst, captioning)) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    auto run = [captioning, path = std::string(picDst.c_str())] { return CPictureFromPicture::Write(captioning, path); };
    auto done = [this, id](bool written) { Foundation::SendLaterAnswer(&context_, id, written); };
    if (!PostPageDecode(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

}  // namespace Avcore
