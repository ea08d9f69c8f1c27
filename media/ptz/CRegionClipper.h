#pragma once
// Shows a part of a video window, chosen by a dragged rectangle, enlarged in the window's suspended
// (floating) window: every drag sets the second display region of the window's player to that part
// of the picture. "SetCalWndSize" gives the suspended window an aspect ratio.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ISusWindowCtrlSet.h"
#include "media/core/HostBindings.h"
#include "media/ptz/CRectAreaSelOP.h"

namespace Avcore {

class CRegionClipper {
  public:
    explicit CRegionClipper(const ComponentContext* context);
    CRegionClipper(const CRegionClipper&) = delete;
    CRegionClipper& operator=(const CRegionClipper&) = delete;
    ~CRegionClipper();

    // Page methods.
    bool CutResolute(bool enable);
    bool SetCalWndSize(int width, int height);

    // The selector of a player, null when none (for tests and diagnostics).
    CRectAreaSelOP* SelectorOf(int playerId) const;

  private:
    struct Clip {
        std::unique_ptr<CRectAreaSelOP> selector;
        int windowId;
        int suspendedWindow;
        bool enabled;
    };

    void OnLocalFuncOPExit();
    void OnImplComLoaded();
    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    void OnClipped(IRectAreaSelOP* selector, const float* start, const float* end, WinEventArgs* event);
    Clip* EnsureClip(int windowId);
    void ApplyClip(int windowId, int left, int top, int right, int bottom);
    bool PictureSize(int playerId, int& width, int& height);
    int SelectedWindow();
    int ActivePlayerOf(int windowId);
    wpRect ClientRect(int windowId);

    std::map<int, Clip> clips_;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    CRectAreaSelOP::DoneHandler done_;
    Foundation::CSharedPtr<Partsdeck::ISusWindowCtrlSet> suspended_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRegionClipper);
