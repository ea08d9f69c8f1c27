#pragma once
// Reports where the user presses in the selected window, in the 1920 x 1080 frame of the radar map,
// as a page event whose name the page chooses. Component thread.
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"

namespace Avcore {

class CRadarManualLocate : public Foundation::IWinEventHandler {
  public:
    static constexpr int kFrameWidth = 1920;
    static constexpr int kFrameHeight = 1080;

    explicit CRadarManualLocate(const ComponentContext* context);
    CRadarManualLocate(const CRadarManualLocate&) = delete;
    CRadarManualLocate& operator=(const CRadarManualLocate&) = delete;
    ~CRadarManualLocate() override;

    // Page method.
    bool EnableMouseLocation(bool enable, const char* event);

    bool IsActive() const { return active_; }
    int Window() const { return window_; }

    bool AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int) override;

  private:
    void OnImplComLoaded();
    void OnLocalFuncOPExit();
    void Leave();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    int window_ = 0;
    int joinedKey_ = -1;  // the display's key of the joined window, -1 when none
    bool active_ = false;
    std::string eventName_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRadarManualLocate);
