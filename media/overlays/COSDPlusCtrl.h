#pragma once
// On-screen texts of the selected window: switched on and off by the page, one overlay per window
// made by its first switch-on and kept while the component lives; and a caption written onto a copy
// of a picture file.
#include <map>
#include <memory>

#include "framework/LocalPath.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/CPageWorker.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"
#include "media/overlays/COSDPlus.h"
#include "media/overlays/CPictureFromPicture.h"

namespace Avcore {

class COSDPlusCtrl {
  public:
    static constexpr int kPictureWidth = 1920;
    static constexpr int kPictureHeight = 1080;

    explicit COSDPlusCtrl(const ComponentContext* context);
    COSDPlusCtrl(const COSDPlusCtrl&) = delete;
    COSDPlusCtrl& operator=(const COSDPlusCtrl&) = delete;
    ~COSDPlusCtrl();

    // Page methods.
    bool SetOSDEnable(bool state);
    // Writes only inside the folders a page may use (or to a path a file dialog gave), and answers whether
    // the picture was written.
    bool PictureAddOSD(const Foundation::ReadPath& picSrc, const char* osdInfo, const Foundation::WritePath& picDst);
    // The same, answered later: the picture is read, captioned and written on the page's worker.
    void PictureAddOSDLater(const Foundation::ReadPath& picSrc, const char* osdInfo,
                            const Foundation::WritePath& picDst, int id);

    COSDPlus* OverlayOf(int nodeIndex) const;

  private:
    void OnImplComLoaded();
    void OnPreRelease() {}
    int SelectedNode() const;
    // The caption's image for the selected window, made here; false when the call is refused.
    bool PrepareCaption(const Foundation::ReadPath& picSrc, const char* osdInfo, const Foundation::WritePath& picDst,
                        CPictureFromPicture::Captioning& out);

    ComponentContext context_{};
    std::map<int, std::unique_ptr<COSDPlus>> overlays_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<CPageWorker> pageWorker_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::COSDPlusCtrl);
