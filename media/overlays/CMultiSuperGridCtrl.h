#pragma once
// The page's motion-detection grids on live video windows: one grid operator per player, made for
// the selected window at the first set-up, each page method going to the operator of the player in
// the selected window.
#include <map>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/overlays/CMultiSuperGridSel.h"

namespace Avcore {

class CMultiSuperGridCtrl {
  public:
    explicit CMultiSuperGridCtrl(const ComponentContext* context);
    CMultiSuperGridCtrl(const CMultiSuperGridCtrl&) = delete;
    CMultiSuperGridCtrl& operator=(const CMultiSuperGridCtrl&) = delete;
    ~CMultiSuperGridCtrl();

    bool SetGridNum(int row, int col);
    bool SetNumberOfGrid(int row, int col);
    bool SetFuntionInfo(std::string id, std::string infor);
    bool CreateFilledGridAreas(std::string filledData);
    bool SwitchGridArea(int areaID);
    bool ResetGridArea(int areaID);
    bool ResetAllGridArea();
    bool DeleteAllGridArea();
    bool DelSelReg(int mode);

    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    // The operator of the player in the selected window, null when there is none.
    CMultiSuperGridSel* SelectedOperator();

  private:
    void OnImplComLoaded();
    void OnLocalFuncExit();
    int SelectedPlayer(int* nodeIndex);

    std::map<int, std::unique_ptr<CMultiSuperGridSel>> operators_;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Partsdeck::IPlayerMgrSet::StatusHandler statusHandler_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CMultiSuperGridCtrl);
