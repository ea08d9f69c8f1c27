#pragma once
// The page's super regions on live video windows: one region list per player, each page method
// going to the list of the player in the selected window.
#include <map>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/ptz/CSuperAreaList.h"

namespace Avcore {

class CSuperRegionOPCtrl {
  public:
    explicit CSuperRegionOPCtrl(const ComponentContext* context);
    CSuperRegionOPCtrl(const CSuperRegionOPCtrl&) = delete;
    CSuperRegionOPCtrl& operator=(const CSuperRegionOPCtrl&) = delete;
    ~CSuperRegionOPCtrl();

    bool SetRegionNum(int regionNum);
    bool CreateSuperRegion(int num);
    bool CreateSuperRegions(int num, bool filled, bool adjustable);
    bool CreateSuperRegionsDeletable(int num, bool filled, bool adjustable, bool deletable);
    bool SetSuperRegionProperty(bool fillable, bool adjustable, bool deleteable);
    bool SetRegionAttributeByIndex(int regNoID, std::string tip, int mode, int reserved1, int reserved2,
                                   int reserved3);
    bool SetSuperRegionTip(int index, std::string tip);
    bool SetSuperRegionReg(int index, int left, int top, int right, int bottom);
    bool SetSuperRegionData(int index, std::string tip, int left, int top, int right, int bottom);
    bool SelectSuperRegion(int index);
    bool SelcetCurOperateLevel(int level);
    bool DeleteCurrentRegion();
    bool ResetAllRegions();
    bool RemoveAllArea();
    bool DelSelReg(int mode);

    // A player's status: 4 (closed) disables its list.
    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    // The list of the player in the selected window, null when there is none.
    CSuperAreaList* SelectedList();

  private:
    void OnImplComLoaded();
    void OnLocalFuncExit();
    void RegisterMethods();
    int SelectedPlayer(int* nodeIndex);
    bool CreateRegions(int count);

    std::map<int, std::unique_ptr<CSuperAreaList>> lists_;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Partsdeck::IPlayerMgrSet::StatusHandler statusHandler_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CSuperRegionOPCtrl);
