#pragma once
// The page's switch of the information overlay of a window: one CInfoOverLap per window value,
// made by the first call for it and kept until the exit signal.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/overlays/CInfoOverLap.h"

namespace Avcore {

class CInfoOverLapCtrl {
  public:
    explicit CInfoOverLapCtrl(const ComponentContext* context);
    CInfoOverLapCtrl(const CInfoOverLapCtrl&) = delete;
    CInfoOverLapCtrl& operator=(const CInfoOverLapCtrl&) = delete;
    ~CInfoOverLapCtrl();

    bool EnableInfoOverLap(int nodeIndex, bool enable);
    CInfoOverLap* OverlayOf(int window);

  private:
    void OnImplComLoaded();
    void OnCommonComExit();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    std::map<int, std::unique_ptr<CInfoOverLap>> overlays_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CInfoOverLapCtrl);
