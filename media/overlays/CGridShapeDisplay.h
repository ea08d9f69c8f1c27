#pragma once
// An aiming aid over the selected video window: a red centre marker and a green ten-step grid with a
// centre cross; while the user drags, a green current point with a label "overlap%, distance%" of
// how far the point lies from the blue reference point (the window centre until a release places
// it) and how much of the device's privacy-mask rectangle would still overlap after such a shift.
// It shares the "ptzLocate" group of its windows with the PTZ rectangle selectors, and PTZ locating
// freezes and hides the reference point through Partsdeck::IPTZLocateSet::ShowGridShape.
//
// Mouse events and page calls come on the component thread; Draw runs on the play library's thread
// and copies what it draws (modes, points, label) under one lock.
#include <map>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IEventConcurrencyMgrSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/types/WinTypes.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/LivenessFlag.h"
#include "media/core/RectHelpers.h"
#include "media/overlays/IGridShapeDisplay.h"

namespace Avcore {

class CGridShapeDisplay : public Foundation::IWinEventHandler, public IGridShapeDisplay {
  public:
    static constexpr int kReplySize = 1024;
    static constexpr int kDeviceWaitMs = 20000;
    static constexpr const char* kGroup = "ptzLocate";

    explicit CGridShapeDisplay(const ComponentContext* context);
    CGridShapeDisplay(const CGridShapeDisplay&) = delete;
    CGridShapeDisplay& operator=(const CGridShapeDisplay&) = delete;
    ~CGridShapeDisplay() override;

    // Page methods.
    bool NetShowMode(int nMode);
    bool ActiveBluePoint(bool enable);

    // IGridShapeDisplay.
    bool Reserved(int) override { return true; }
    bool SetShowMode(int mode) override;

    // Slot 2 of Partsdeck::IPTZLocateSet: true freezes and hides the reference point of the selected
    // window, false shows it again; false for a window without a mode.
    bool ShowGridShape(bool flag);

    bool AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptRButtonUp(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptKind11(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int secondary) override;
    int OnLButtonUp(WinEventArgs* event, int secondary) override;
    int OnRButtonUp(WinEventArgs* event, int secondary) override;
    int OnMouseMove(WinEventArgs* event, int secondary) override;
    int OnKind11(WinEventArgs* event, int secondary) override;
    bool OnEventTaken(Foundation::IWinEventHandler* taker, WinEventArgs* event, int primary,
                      int secondary) override;

    // The player's draw signal, on the play library's thread.
    bool Draw(int windowId, long value, HDC dc);

    // "overlap%, distance%" of a pointer at `pointer` against `reference` on a window of width x
    // height pixels, with the device's privacy-mask rectangle of realWidth x realHeight grid units.
    static std::string Label(const wpPoint& pointer, const wpPoint& reference, float width, float height,
                             float realWidth, float realHeight);

    // For tests and diagnostics.
    int ModeOf(int windowId) const;
    std::string CurrentLabel() const;
    wpPoint ReferencePoint() const;
    bool ReferenceShown() const;
    bool Editable() const { return editable_; }
    float RealWidth() const { return realWidth_; }
    float RealHeight() const { return realHeight_; }

  private:
    // What Draw reads: copied under the lock.
    struct Shared {
        std::map<int, int> modes;  // window id -> show mode
        bool referenceShown = false;
        bool referenceEnabled = true;
        wpPoint reference{0, 0};
        wpPoint current{0, 0};
        std::string label;
    };

    void OnImplComLoaded();
    void OnPluginInitialized();
    int SelectedWindow() const;
    // The selected window when the event is its event, else -1; its mode in `mode`.
    int SelectedOfEvent(const WinEventArgs* event, int* mode) const;
    void Attach(int mode);
    void Detach(int windowId);
    void RefreshRealRect();
    void KeepRealRect(const std::string& reply);
    void UpdatePointer(const WinEventArgs& event, int windowId, bool dragged);
    wpRect ClientRect(int windowId) const;
    void Repaint(int windowId) const;

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevice_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::IEventConcurrencyMgrSet> concurrency_;
    bool accepting_ = true;
    int penWidth_ = 2;
    bool editable_ = true;
    wpPoint press_{0, 0};
    float realWidth_ = 0;
    float realHeight_ = 0;
    mutable std::mutex mutex_;
    Shared shared_;
    // The player whose draw signal each shown window's drawing is connected to.
    std::map<int, int> drawnPlayers_;
    Partsdeck::IPlayerMgrSet::DrawHandler drawHandler_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CGridShapeDisplay);
