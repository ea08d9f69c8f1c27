#pragma once
// The stream-carried on-screen display of every window that plays: a window entry per node, made
// when its player first plays and kept until the component is released.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/overlays/CSvacOsdWindow.h"

namespace Avcore {

class COSDSvacCtrl {
  public:
    explicit COSDSvacCtrl(const ComponentContext* context);
    COSDSvacCtrl(const COSDSvacCtrl&) = delete;
    COSDSvacCtrl& operator=(const COSDSvacCtrl&) = delete;
    ~COSDSvacCtrl();

    bool OnPlayerStatus(int nodeIndex, int value, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    CSvacOsdWindow* WindowOf(int nodeIndex) const;

  private:
    void OnImplComLoaded();
    void OnPreRelease();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    std::map<int, std::unique_ptr<CSvacOsdWindow>> windows_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::COSDSvacCtrl);
