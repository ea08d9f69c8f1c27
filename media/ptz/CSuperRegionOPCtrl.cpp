#include "media/ptz/CSuperRegionOPCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

CSuperRegionOPCtrl::CSuperRegionOPCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    statusHandler_.bind(this, &CSuperRegionOPCtrl::OnPlayerStatus);
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CSuperRegionOPCtrl::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal",
                      fastdelegate::FastDelegate0<>(this, &CSuperRegionOPCtrl::OnLocalFuncExit));
    RegisterMethods();
}

CSuperRegionOPCtrl::~CSuperRegionOPCtrl() {
    bindings_.Release();
    lists_.clear();
}

void CSuperRegionOPCtrl::RegisterMethods() {
    using C = CSuperRegionOPCtrl;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "SetRegionNum": regionNum regions to draw over the selected window's video (negative: filled ones), 0 removes them; also offers "DelSelReg"; false when the window plays nothing.
    add("SetRegionNum", MakeComMethod(this, &C::SetRegionNum, "regionNum"));
    // Page method "CreateSuperRegion": num regions to draw over the selected window's video; false when the window plays nothing.
    add("CreateSuperRegion", MakeComMethod(this, &C::CreateSuperRegion, "num"));
    // Page method "CreateSuperRegions": num regions over the selected window's video, filled and adjustable as asked, not deletable; false when the window plays nothing.
    add("CreateSuperRegions", MakeComMethod(this, &C::CreateSuperRegions, "num", "filled", "adjustable"));
    // Page method "CreateSuperRegions" (num, filled, adjustable, deletable): the same, the regions also deletable by the mouse when deletable.
    add("CreateSuperRegions",
        MakeComMethod(this, &C::CreateSuperRegionsDeletable, "num", "filled", "adjustable", "deletable"));
    // Page method "SetSuperRegionProperty": whether the regions are filled, adjustable and deletable; false without regions.
    add("SetSuperRegionProperty",
        MakeComMethod(this, &C::SetSuperRegionProperty, "fillable", "adjustable", "deleteable"));
    // Page method "SetRegionAttributeByIndex": the tip of region regNoID, and the regions editable (mode 0) or not; true.
    add("SetRegionAttributeByIndex", MakeComMethod(this, &C::SetRegionAttributeByIndex, "regNoID", "tip",
                                                   "mode", "reserved1", "reserved2", "reserved3"));
    // Page method "SetSuperRegionTip": the tip shown in region index; true when it exists.
    add("SetSuperRegionTip", MakeComMethod(this, &C::SetSuperRegionTip, "index", "tip"));
    // Page method "SetSelRegionByIndex": the rectangle of region regNoID on the 8192 grid; true when it exists.
    add("SetSelRegionByIndex",
        MakeComMethod(this, &C::SetSuperRegionReg, "regNoID", "left", "top", "right", "bottom"));
    // Page method "SetSuperRegionReg": the rectangle of region index on the 8192 grid; true when it exists.
    add("SetSuperRegionReg",
        MakeComMethod(this, &C::SetSuperRegionReg, "index", "left", "top", "right", "bottom"));
    // Page method "SetSuperRegionData": the tip and the rectangle of region index; true when it exists.
    add("SetSuperRegionData",
        MakeComMethod(this, &C::SetSuperRegionData, "index", "tip", "left", "top", "right", "bottom"));
    // Page method "SelectSuperRegion": selects region index; true when it exists.
    add("SelectSuperRegion", MakeComMethod(this, &C::SelectSuperRegion, "index"));
    // Page method "SelcetCurOperateLevel": the drawing priority (nLevel) of the selected region; true when taken.
    add("SelcetCurOperateLevel", MakeComMethod(this, &C::SelcetCurOperateLevel, "nLevel"));
    // Page method "ResetRegionalDataOfArea": clears the selected region so the mouse draws it again; true when one was.
    add("ResetRegionalDataOfArea", MakeComMethod(this, &C::DeleteCurrentRegion));
    // Page method "RedrawSelectedSuperRegion": the same as ResetRegionalDataOfArea.
    add("RedrawSelectedSuperRegion", MakeComMethod(this, &C::DeleteCurrentRegion));
    // Page method "ResetRegionDataOfAreas": clears every region so the mouse draws them again; true when there were regions.
    add("ResetRegionDataOfAreas", MakeComMethod(this, &C::ResetAllRegions));
    // Page method "RedrawAllSuperRegions": the same as ResetRegionDataOfAreas.
    add("RedrawAllSuperRegions", MakeComMethod(this, &C::ResetAllRegions));
    // Page method "RemoveAllArea": takes every region off the selected window; false when it has none.
    add("RemoveAllArea", MakeComMethod(this, &C::RemoveAllArea));
    // Page method "DeleteAllSuperRegions": the same as RemoveAllArea.
    add("DeleteAllSuperRegions", MakeComMethod(this, &C::RemoveAllArea));
}

void CSuperRegionOPCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

void CSuperRegionOPCtrl::OnLocalFuncExit() {
    for (auto& [player, list] : lists_) {
        list->DisableAll();
    }
}

int CSuperRegionOPCtrl::SelectedPlayer(int* nodeIndex) {
    const int node = display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    if (nodeIndex != nullptr) {
        *nodeIndex = node;
    }
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
}

CSuperAreaList* CSuperRegionOPCtrl::SelectedList() {
    auto found = lists_.find(SelectedPlayer(nullptr));
    return found == lists_.end() ? nullptr : found->second.get();
}

bool CSuperRegionOPCtrl::CreateRegions(int count) {
    int node = 0;
    const int player = SelectedPlayer(&node);
    if (player <= 0) {
        return false;
    }
    std::unique_ptr<CSuperAreaList>& list = lists_[player];
    if (!list) {
        list = std::make_unique<CSuperAreaList>(&context_, node, player);
    }
    return list->CreateRegions(count);
}

bool CSuperRegionOPCtrl::SetRegionNum(int regionNum) {
    if (regionNum == 0) {
        RemoveAllArea();
        return true;
    }
    const int player = SelectedPlayer(nullptr);
    if (players_ && !players_->ConnectPlayerStatus.empty()) {
        players_->ConnectPlayerStatus(player, statusHandler_);
    }
    // Page method "DelSelReg": mode -1 clears the selected region, -2 every region; true.
    bindings_.RegisterMethod("DelSelReg", 0,
                             Foundation::MakeComMethod(this, &CSuperRegionOPCtrl::DelSelReg, "mode"));
    const int count = regionNum < 0 ? -regionNum : regionNum;
    if (!CreateRegions(count)) {
        return false;
    }
    SelectedList()->SetProperty(regionNum < 0, true, true);
    return true;
}

bool CSuperRegionOPCtrl::CreateSuperRegion(int num) {
    return CreateRegions(num);
}

bool CSuperRegionOPCtrl::CreateSuperRegions(int num, bool filled, bool adjustable) {
    if (!CreateRegions(num)) {
        return false;
    }
    SelectedList()->SetProperty(filled, adjustable, false);
    return true;
}

bool CSuperRegionOPCtrl::CreateSuperRegionsDeletable(int num, bool filled, bool adjustable, bool deletable) {
    if (!CreateRegions(num)) {
        return false;
    }
    SelectedList()->SetProperty(filled, adjustable, deletable);
    return true;
}

bool CSuperRegionOPCtrl::SetSuperRegionProperty(bool fillable, bool adjustable, bool deleteable) {
    CSuperAreaList* list = SelectedList();
    if (list == nullptr) {
        return false;
    }
    list->SetProperty(fillable, adjustable, deleteable);
    return true;
}

bool CSuperRegionOPCtrl::SetRegionAttributeByIndex(int regNoID, std::string tip, int mode, int, int, int) {
    CSuperAreaList* list = SelectedList();
    if (list != nullptr) {
        list->SetEditable(mode == 0);
        list->SetTip(regNoID, tip.c_str());
    }
    return true;
}

bool CSuperRegionOPCtrl::SetSuperRegionTip(int index, std::string tip) {
    CSuperAreaList* list = SelectedList();
    return list != nullptr && list->SetTip(index, tip.c_str());
}

bool CSuperRegionOPCtrl::SetSuperRegionReg(int index, int left, int top, int right, int bottom) {
    CSuperAreaList* list = SelectedList();
    return list != nullptr && list->SetRegionData(index, left, top, right, bottom);
}

bool CSuperRegionOPCtrl::SetSuperRegionData(int index, std::string tip, int left, int top, int right,
                                            int bottom) {
    CSuperAreaList* list = SelectedList();
    if (list == nullptr) {
        return false;
    }
    list->SetTip(index, tip.c_str());
    return list->SetRegionData(index, left, top, right, bottom);
}

bool CSuperRegionOPCtrl::SelectSuperRegion(int index) {
    CSuperAreaList* list = SelectedList();
    return list != nullptr && list->SelectRegion(index);
}

bool CSuperRegionOPCtrl::SelcetCurOperateLevel(int level) {
    CSuperAreaList* list = SelectedList();
    return list != nullptr && list->SetPriority(level);
}

bool CSuperRegionOPCtrl::DeleteCurrentRegion() {
    CSuperAreaList* list = SelectedList();
    return list != nullptr && list->DeleteRegion(list->CurrentIndex());
}

bool CSuperRegionOPCtrl::ResetAllRegions() {
    CSuperAreaList* list = SelectedList();
    return list != nullptr && list->ResetAll();
}

bool CSuperRegionOPCtrl::RemoveAllArea() {
    const int player = SelectedPlayer(nullptr);
    CSuperAreaList* list = SelectedList();
    if (player <= 0 || list == nullptr) {
        return false;
    }
    return list->DisableAll();
}

bool CSuperRegionOPCtrl::DelSelReg(int mode) {
    CSuperAreaList* list = SelectedList();
    if (list == nullptr) {
        return true;
    }
    if (mode == -1) {
        list->DeleteRegion(list->CurrentIndex());
    } else if (mode == -2) {
        list->ResetAll();
    }
    return true;
}

bool CSuperRegionOPCtrl::OnPlayerStatus(int, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                        Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (status != Partsdeck::IPlayerMgrSet::PlayerClosed) {
        return true;
    }
    auto found = lists_.find(playerId);
    if (found != lists_.end()) {
        found->second->DisableAll();
    }
    return true;
}

}  // namespace Avcore
