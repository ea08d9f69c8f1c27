#pragma once
// Free-hand labelling of the selected window: the page switches it on and off and sets the pen; one
// labelling operator per window, made by the window's first switch while it has a player.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/overlays/CInforLabelingOP.h"

namespace Avcore {

class CInforLabelingOPCtrl {
  public:
    explicit CInforLabelingOPCtrl(const ComponentContext* context);
    CInforLabelingOPCtrl(const CInforLabelingOPCtrl&) = delete;
    CInforLabelingOPCtrl& operator=(const CInforLabelingOPCtrl&) = delete;
    ~CInforLabelingOPCtrl();

    // Page methods.
    bool SetMouseDrawEnable(bool enable);
    bool SetMouseDrawPen(int red, int green, int blue, int alpha, int thickness);

    bool OnPlayerStatus(int nodeIndex, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);

    // The operator of a window, null when none (for tests).
    CInforLabelingOP* OperatorOf(int nodeIndex) const;

  private:
    void OnImplComLoaded();
    void OnLocalFuncExit();
    int SelectedNode() const;

    std::map<int, std::unique_ptr<CInforLabelingOP>> operators_;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CInforLabelingOPCtrl);
