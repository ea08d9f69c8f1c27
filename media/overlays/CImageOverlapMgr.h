#pragma once
// The pictures the page lays over video windows: page methods, one overlay per window, the running
// picture identifier, and the set IImageOverlapSet through which every picture joins the drawing
// of its window (one image signal per window).
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IImageOverlapSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/CPageWorker.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"
#include "media/overlays/CImageOverlap.h"

namespace Avcore {

class CImageOverlapMgr {
  public:
    using ImageSignal = Foundation::CSignal2<Partsdeck::IImageOverlapSet::ImagePtr, wpRect, bool>;

    explicit CImageOverlapMgr(const ComponentContext* context);
    CImageOverlapMgr(const CImageOverlapMgr&) = delete;
    CImageOverlapMgr& operator=(const CImageOverlapMgr&) = delete;
    ~CImageOverlapMgr();

    unsigned AddOneImage(const Foundation::NamePart& image, int posX, int posY, int pixelWidth);
    void AddOneImageLater(const Foundation::NamePart& image, int posX, int posY, int pixelWidth, int id);
    bool SetSelctImage(unsigned id, bool bSel);
    bool SetImagePixel(unsigned id, int pixelWidth);
    bool SetImageContent(unsigned id, std::string content);
    bool RemoveOneImage(unsigned id);
    bool RemoveAllImage();

    // IImageOverlapSet.
    bool ConnectOverlapImage(int nodeIndex, Partsdeck::IImageOverlapSet::ImageHandler handler,
                             Foundation::ISignal::IDestructor* owner);
    bool DisconnectOverlapImage(int nodeIndex, Partsdeck::IImageOverlapSet::ImageHandler handler);
    bool EmitOverlapImage(int nodeIndex, Partsdeck::IImageOverlapSet::ImagePtr image, wpRect rect);

    CImageOverlap* OverlayOf(int nodeIndex);
    unsigned LastIdentifier() const { return lastIdentifier_; }

  private:
    struct SignalHolder {
        ImageSignal signal;
    };

    void OnLocalFuncOPExit();
    void OnImplComLoaded();
    void OnInterfaceInstantiation();
    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    // The selected window a new picture goes over; -1 (logged for an empty name) for a refused name.
    int NodeOfNewPicture(const Foundation::NamePart& image);
    // The window's overlay, made (or joined to the window's video of now) for a new picture.
    CImageOverlap& OverlayForPicture(int node);
    // The overlay of the window that holds the picture, null (with nothing logged) when either is gone.
    CImageOverlap* OverlayOfPicture(unsigned id);
    ImageSignal* SignalOf(int nodeIndex, bool create);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IImageOverlapSet> images_;
    unsigned lastIdentifier_ = 0;
    std::map<int, std::shared_ptr<CImageOverlap>> overlays_;
    std::map<unsigned, int> pictures_;
    std::mutex signalsMutex_;
    std::map<int, std::unique_ptr<SignalHolder>> signals_;
    Foundation::CSharedPtr<CPageWorker> pageWorker_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CImageOverlapMgr);
