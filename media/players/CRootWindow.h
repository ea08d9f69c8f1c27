#pragma once
// The root of the component's window model: the window library's main view inside the host's
// video window, kept at the area the page gives it, full screen, and the page's request for a
// display of n windows, which the multi-window display builds. Fills slots 0, 1, 11 and 13 to 21 of
// IMultiNodeDisplayMgrSet. Component thread, except the 200 ms re-apply of the page rectangle.
#include <cstdint>
#include <mutex>
#include <string>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/ITimerSet.h"
#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"
#include "media/core/HostBindings.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CRootWindow {
  public:
    static constexpr uint64_t kReapplyIntervalMs = 200;
    // The most windows a display is built with: an 8 x 8 grid. Each window is several views of the
    // window library, so a far larger count would hold the component thread for a long time.
    static constexpr int kMostWindows = 64;

    explicit CRootWindow(const ComponentContext* context);
    CRootWindow(const CRootWindow&) = delete;
    CRootWindow& operator=(const CRootWindow&) = delete;
    ~CRootWindow();

    // Page methods.
    // False, with nothing built, for a count outside 1 to kMostWindows.
    bool CreateMultiNodeDisplay(int num);
    // Shows the first `num` windows of the display; false when it has fewer (or none yet).
    bool SwicthMultiWndNum(int num);
    int GetSelectedNodeIndex();
    int GetSelectedViewIndex();
    int GetSelectedWinID();
    int GetWinID(int nodeIndex, int viewIndex);
    bool SelectWindow(int nodeIndex, int viewIndex);
    bool CreateUserDisplay(const char* info);

    // Display-set slots.
    bool IsDisplayCreated() { return created_; }
    bool CreateDefaultDisplay() { return CreateMultiNodeDisplay(1); }
    Panekit::IMainView* GetMainView() { return mainView_; }
    int GetViewIdBase() { return viewIdBase_; }
    wpRect GetRootRect();
    bool EnterFullScreen();
    bool ExitFullScreen();
    bool IsFullScreen() { return fullScreen_; }
    bool IsFullScreenRequested() { return fullScreenRequested_; }
    int QueryMainView(bool flag);
    bool RaiseDisplayCreated(int count, int value);
    bool RaiseCreatingButton(int nodeIndex, int value);

    // Host signals.
    void OnPluginViewCreate(HWND hostWindow);
    void OnPluginViewResize(float x, float y, float w, float h);
    int OnReapplyTimer(uint64_t timerId);

  private:
    void OnRender() {}
    void OnImplComLoaded();
    void OnInterfaceInstantiation();
    void OnImplComPreRelease();
    void OnCommonComExit();
    void OnMainViewLayout(wpRect* rect);
    // Step 3 of a page resize: the main view and the display take the rectangle.
    void PlaceAt(float x, float y, float w, float h);
    void EmitDisplayCreate(int num);
    void EmitUserDisplayCreate(const char* info);
    void EmitSwitchWindowCount(int num);
    std::string CustomerText(int which);
    bool IsZoraProduct();
    void FillDisplaySlots(Partsdeck::IMultiNodeDisplayMgrSet& set);
    void RegisterMethods();

    ComponentContext context_{};
    bool created_ = false;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Foundation::CSignal4<char*, char*, char*, int> displayCreate_;
    Foundation::CSignal4<char*, char*, char*, char*> userDisplayCreate_;
    Foundation::CSignal1<int> windowCount_;
    Foundation::CSignal2<int, int> creatingButton_;
    Foundation::CSignal2<int, int> displayCreated_;
    Panekit::IMainView* mainView_ = nullptr;
    int viewIdBase_ = 0;
    bool fullScreen_ = false;
    bool fullScreenRequested_ = false;
    bool rectanglePending_ = false;
    uint64_t timerId_ = 0;
    Partsdeck::ITimerSet::Handler reapplyHandler_;
    float lastRect_[4] = {0, 0, 0, 0};
    // Guards the pending flag and the stored rectangle, which the timer thread may read.
    std::mutex lock_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRootWindow);
