#include "media/overlays/CMultiSuperGridCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

CMultiSuperGridCtrl::CMultiSuperGridCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    statusHandler_.bind(this, &CMultiSuperGridCtrl::OnPlayerStatus);
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CMultiSuperGridCtrl::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal",
                      fastdelegate::FastDelegate0<>(this, &CMultiSuperGridCtrl::OnLocalFuncExit));
    using C = CMultiSuperGridCtrl;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "SetGridNum": a motion-detection grid of row x col cells over the selected window's video (0 removes every grid); also offers "DelSelReg"; true when made.
    add("SetGridNum", MakeComMethod(this, &C::SetGridNum, "row", "col"));
    // Page method "SetNumberOfGrid": a motion-detection grid of row x col cells over the selected window's video; also offers "DelSelReg"; true when made.
    add("SetNumberOfGrid", MakeComMethod(this, &C::SetNumberOfGrid, "row", "col"));
    // Page method "SetFuntionInfo": the filled cells of the grid areas from infor (as CreateFilledGridAreas); true when read.
    add("SetFuntionInfo", MakeComMethod(this, &C::SetFuntionInfo, "id", "infor"));
    // Page method "CreateFilledGridAreas": fills the grid's areas from filledData, the device's cell masks; false without a grid or for unreadable data.
    add("CreateFilledGridAreas", MakeComMethod(this, &C::CreateFilledGridAreas, "filledData"));
    // Page method "SetCurrentDrawId": the grid area areaID the mouse now paints; true when the selected window's video has a grid, also for an areaID the grid does not have (which changes nothing); false without a grid.
    add("SetCurrentDrawId", MakeComMethod(this, &C::SwitchGridArea, "areaID"));
    // Page method "SwitchGridArea": the grid area areaID the mouse now paints; true when the selected window's video has a grid, also for an areaID the grid does not have (which changes nothing); false without a grid.
    add("SwitchGridArea", MakeComMethod(this, &C::SwitchGridArea, "areaID"));
    // Page method "RemoveMonDetectReg": clears the cells of grid area areaID; true when the selected window's video has a grid, also for an areaID the grid does not have (which clears nothing); false without a grid.
    add("RemoveMonDetectReg", MakeComMethod(this, &C::ResetGridArea, "areaID"));
    // Page method "ResetGridArea": clears the cells of grid area areaID; true when the selected window's video has a grid, also for an areaID the grid does not have (which clears nothing); false without a grid.
    add("ResetGridArea", MakeComMethod(this, &C::ResetGridArea, "areaID"));
    // Page method "RemoveAllMonDetectReg": clears the cells of every grid area; true when a grid exists.
    add("RemoveAllMonDetectReg", MakeComMethod(this, &C::ResetAllGridArea));
    // Page method "ResetAllGridArea": clears the cells of every grid area; true when a grid exists.
    add("ResetAllGridArea", MakeComMethod(this, &C::ResetAllGridArea));
    // Page method "DeleteAllGridArea": takes every grid off the windows; true.
    add("DeleteAllGridArea", MakeComMethod(this, &C::DeleteAllGridArea));
}

CMultiSuperGridCtrl::~CMultiSuperGridCtrl() {
    bindings_.Release();
    operators_.clear();
}

void CMultiSuperGridCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

void CMultiSuperGridCtrl::OnLocalFuncExit() {
    for (auto& [player, gridOperator] : operators_) {
        gridOperator->Detach();
    }
}

int CMultiSuperGridCtrl::SelectedPlayer(int* nodeIndex) {
    const int node = display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    if (nodeIndex != nullptr) {
        *nodeIndex = node;
    }
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
}

CMultiSuperGridSel* CMultiSuperGridCtrl::SelectedOperator() {
    auto found = operators_.find(SelectedPlayer(nullptr));
    return found == operators_.end() ? nullptr : found->second.get();
}

bool CMultiSuperGridCtrl::SetNumberOfGrid(int row, int col) {
    int node = 0;
    const int player = SelectedPlayer(&node);
    std::unique_ptr<CMultiSuperGridSel>& gridOperator = operators_[player];
    if (!gridOperator) {
        gridOperator = std::make_unique<CMultiSuperGridSel>(&context_, node, player);
        if (players_ && !players_->ConnectPlayerStatus.empty()) {
            players_->ConnectPlayerStatus(player, statusHandler_);
        }
    }
    bindings_.RegisterMethod("DelSelReg", 0,
                             Foundation::MakeComMethod(this, &CMultiSuperGridCtrl::DelSelReg, "mode"));
    return gridOperator->SetGrid(row, col);
}

bool CMultiSuperGridCtrl::SetGridNum(int row, int col) {
    if (row != 0 && col != 0) {
        return SetNumberOfGrid(row, col);
    }
    return DeleteAllGridArea();
}

bool CMultiSuperGridCtrl::SetFuntionInfo(std::string, std::string infor) {
    return CreateFilledGridAreas(std::move(infor));
}

bool CMultiSuperGridCtrl::CreateFilledGridAreas(std::string filledData) {
    CMultiSuperGridSel* gridOperator = SelectedOperator();
    return gridOperator != nullptr && gridOperator->LoadAreas(filledData.c_str());
}

bool CMultiSuperGridCtrl::SwitchGridArea(int areaID) {
    CMultiSuperGridSel* gridOperator = SelectedOperator();
    return gridOperator != nullptr && gridOperator->SwitchArea(areaID);
}

bool CMultiSuperGridCtrl::ResetGridArea(int areaID) {
    CMultiSuperGridSel* gridOperator = SelectedOperator();
    return gridOperator != nullptr && gridOperator->ResetArea(areaID);
}

bool CMultiSuperGridCtrl::ResetAllGridArea() {
    CMultiSuperGridSel* gridOperator = SelectedOperator();
    return gridOperator != nullptr && gridOperator->ResetAllAreas();
}

bool CMultiSuperGridCtrl::DeleteAllGridArea() {
    for (auto& [player, gridOperator] : operators_) {
        gridOperator->Detach();
    }
    return true;
}

bool CMultiSuperGridCtrl::DelSelReg(int mode) {
    CMultiSuperGridSel* gridOperator = SelectedOperator();
    if (mode == -1) {
        return gridOperator != nullptr && gridOperator->ResetArea(gridOperator->CurrentAreaId());
    }
    if (mode == -2 && gridOperator != nullptr) {
        gridOperator->ResetAllAreas();
    }
    return true;
}

bool CMultiSuperGridCtrl::OnPlayerStatus(int, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                         Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (status != Partsdeck::IPlayerMgrSet::PlayerClosed) {
        return true;
    }
    auto found = operators_.find(playerId);
    if (found != operators_.end()) {
        found->second->Detach();
    }
    return true;
}

}  // namespace Avcore
