#pragma once
// Distance measuring: while enabled, every left release on the window that was selected when it
// was switched on becomes the page event "MeasureDistance" with the point on the 0..8191 grid.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"

namespace Avcore {

class CMeasureDistance : public Foundation::IWinEventHandler {
  public:
    explicit CMeasureDistance(const ComponentContext* context);
    CMeasureDistance(const CMeasureDistance&) = delete;
    CMeasureDistance& operator=(const CMeasureDistance&) = delete;
    ~CMeasureDistance() override;

    // Page method "ActiveMeasureDistance".
    bool ActiveMeasureDistance(bool enable);

    bool AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) override;
    int OnLButtonUp(WinEventArgs* event, int) override;

    bool IsEnabled() const { return enabled_; }

  private:
    void OnImplComLoaded();
    int SelectedWindow() const;
    void Leave();

    ComponentContext context_{};
    bool enabled_ = false;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    int joinedKey_ = -1;  // the window-event key it is registered under, -1 for none
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CMeasureDistance);
