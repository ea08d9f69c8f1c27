#pragma once
// The picture players of the view windows: one per window, made on its first picture and kept for
// the control's life; the page shows and hides pictures through two methods.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/CPageWorker.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"
#include "media/players/CPicturePlayer.h"

namespace Avcore {

class CPicturePlayerCtrl {
  public:
    explicit CPicturePlayerCtrl(const ComponentContext* context);
    CPicturePlayerCtrl(const CPicturePlayerCtrl&) = delete;
    CPicturePlayerCtrl& operator=(const CPicturePlayerCtrl&) = delete;
    ~CPicturePlayerCtrl();

    // Page methods.
    int PageShowPictureOnWnd(int node, int mode, const Foundation::ReadPath& picture);
    void PageShowPictureOnWndLater(int node, int mode, const Foundation::ReadPath& picture, int id);
    int ShowPictureOnWnd(int node, int mode, const char* path);
    int UnShowPictureOnWnd(int node);

    bool ShowPicture(int nodeIndex, const char* path);
    bool HidePicture(int nodeIndex);
    bool OpenPictureWindow(int windowId, int mode);
    bool RedrawPictureOfNode(int nodeIndex);
    bool RedrawPictureOfWindow(int windowId);
    // The window's picture player, null when it has none.
    CPicturePlayer* PlayerOf(int windowId);

    // A picture drawn off the component thread for the window of a node: an image of the window's
    // size, and where the placement (mode) puts the picture in it. No image when the node has no
    // window to draw into.
    struct WindowPicture {
        int windowId = -1;
        int mode = CPicturePlayer::Stretched;
        std::shared_ptr<Panekit::IVirtualImage> image;
        wpRect fitted{0, 0, 0, 0};
    };
    WindowPicture PrepareWindowPicture(int node, int mode);
    // The placement the node's picture player has (stretched when it has none).
    int PlacementOfNode(int node);
    // On any thread: draws the picture file into the prepared image; false when it cannot be read.
    static bool DrawWindowPicture(const WindowPicture& drawn, const std::string& ansiPath);
    // The window takes over for the picture at path, painted from the drawn image.
    bool ShowDrawnPicture(const char* path, const WindowPicture& drawn);

  private:
    void OnImplComLoaded();
    void OnInterfaceInstantiation() {}
    int WindowOfNode(int nodeIndex);
    // Whether the window library can read the picture: it tells a size for it.
    bool IsReadablePicture(int windowId, const char* path);
    CPicturePlayer* MakePlayer(int windowId);
    // Takes window windowId over for the picture at path (drawn from `decoded` when given).
    bool TakeOver(int windowId, int mode, const char* path, std::shared_ptr<Panekit::IVirtualImage> decoded);

    ComponentContext context_{};
    std::map<int, std::unique_ptr<CPicturePlayer>> players_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<CPageWorker> pageWorker_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CPicturePlayerCtrl);
