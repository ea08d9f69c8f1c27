#include "media/events/CIVSFrameAnalyCtrl.h"

#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "interfaces/IIVSFrameAnalyCtrlSet.h"

namespace Avcore {

CIVSFrameAnalyCtrl::CIVSFrameAnalyCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using Foundation::MakeComMethod;
    using C = CIVSFrameAnalyCtrl;
    bindings_.RegisterSignal("IvsDrawOpen", &ivsDrawOpen_);
    bindings_.RegisterSignal("IvsRuleEnableSignal", &ivsRuleEnable_);
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "SetIVSEnable": the device's analysis data (objects, tracks, rules) drawn over every live window (enable) or not; true.
    add("SetIVSEnable", MakeComMethod(this, &C::SetIVSEnable, "enable"));
    // Page method "ResumeSelectedWinIVS": the analysis drawing goes on again after a pause; true.
    add("ResumeSelectedWinIVS", MakeComMethod(this, &C::ResumeSelectedWinIVS));
    // Page method "PauseSelectedWinIVS": the analysis drawing pauses (the last picture of it stays); true.
    add("PauseSelectedWinIVS", MakeComMethod(this, &C::PauseSelectedWinIVS));
    // Page method "SetIVSTrackEnable": the objects' tracks drawn (enable) or not; true.
    add("SetIVSTrackEnable", MakeComMethod(this, &C::SetIVSTrackEnable, "enable"));
    // Page method "SetRuleEnable": the analysis rules (and the tracks and lane counts with them) drawn (enable) or not; true.
    add("SetRuleEnable", MakeComMethod(this, &C::SetRuleEnable, "enable"));
    // Page method "SetMasterSlaveObject": marks the object objectID of class classID on channel as the one a linked PTZ camera follows; true.
    add("SetMasterSlaveObject", MakeComMethod(this, &C::SetMasterSlaveObject, "channel", "classID", "objectID"));
    // Page method "SetMasterSlaveObjectEx": the same, with the follow state TrackStatus shown; true.
    add("SetMasterSlaveObjectEx",
        MakeComMethod(this, &C::SetMasterSlaveObjectEx, "channel", "classID", "objectID", "TrackStatus"));
    // Page method "SetIVSGeneralConfig": the text attributes of the analysis drawing on channel from a JSON text; true.
    add("SetIVSGeneralConfig", MakeComMethod(this, &C::SetIVSGeneralConfig, "channel", "szJsonMsg"));
    // Page method "SetIVSColor": the colour of a kind of analysis drawing (type); true.
    add("SetIVSColor", MakeComMethod(this, &C::SetIVSColor, "type", "red", "green", "blue"));
    // Page method "SetBoxTailEnable": the objects' boxes drawn with a tail of their last places (enable) or not; true.
    add("SetBoxTailEnable", MakeComMethod(this, &C::SetBoxTailEnable, "enable"));
    // Page method "SetDetectEnable": the detected objects' boxes drawn (enable) or not; true.
    add("SetDetectEnable", MakeComMethod(this, &C::SetDetectEnable, "enable"));
    // Page method "SetFloorIdentificationEnable": the floor labels of the elevator analysis drawn (enable) or not; true.
    add("SetFloorIdentificationEnable", MakeComMethod(this, &C::SetFloorIdentificationEnable, "enable"));
    // Page method "SetTrackFilterByID": only the track trackID is drawn (0 every track); true.
    add("SetTrackFilterByID", MakeComMethod(this, &C::SetTrackFilterByID, "trackID"));
    // Page method "SetThriCalibrate": the 3-D calibration drawing shown (enable) or not; true.
    add("SetThriCalibrate", MakeComMethod(this, &C::SetThriCalibrate, "enable"));
    // Page method "SetIVSattribute": the attributes drawn beside the objects, as a text; true.
    add("SetIVSattribute", MakeComMethod(this, &C::SetIVSattribute, "szivsatr"));
    // Page method "SetSpecialShape": which special shape is drawn (nSpecialShape) and whether radar objects carry their IDs; true.
    add("SetSpecialShape", MakeComMethod(this, &C::SetSpecialShape, "nSpecialShape", "nIsDrawRadarObjID"));
    bindings_.Connect("InterfaceInstantiationSignal", fastdelegate::FastDelegate0<>(this, &C::OnInterfaceInstantiation));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncExit));
    bindings_.Connect("FuncStatusChangedSignal",
                      fastdelegate::FastDelegate3<char*, int, bool>(this, &C::OnFuncStatusChanged));
}

// The overlays go first: each one disconnects from its player and closes its drawer.
CIVSFrameAnalyCtrl::~CIVSFrameAnalyCtrl() {
    overlays_.clear();
    bindings_.Release();
    players_.reset();
    display_.reset();
}

void CIVSFrameAnalyCtrl::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IIVSFrameAnalyCtrlSet>(&context_, "");
    if (!set) {
        return;
    }
    using C = CIVSFrameAnalyCtrl;
    set->AttachIvsAnalysis.bind(this, &C::AttachIvsAnalysis);
    set->FeedIvsFrame.bind(this, &C::FeedIvsFrame);
    set->DetachIvsAnalysis.bind(this, &C::DetachIvsAnalysis);
    set->IsIVSEnabled.bind(this, &C::IsIVSEnabled);
    set->IsRuleEnabled.bind(this, &C::IsRuleEnabled);
}

void CIVSFrameAnalyCtrl::OnImplComLoaded() {
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
}

CIVSFrameAnalysis* CIVSFrameAnalyCtrl::Overlay(int playerId) const {
    auto found = overlays_.find(playerId);
    return found == overlays_.end() ? nullptr : found->second.get();
}

bool CIVSFrameAnalyCtrl::AttachIvsAnalysis(int playerId, int nodeIndex, HWND window) {
    if (Overlay(playerId) == nullptr) {
        overlays_[playerId] = std::make_unique<CIVSFrameAnalysis>(nodeIndex, window, playerId, &context_);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::FeedIvsFrame(int nodeIndex, HWND window, int playerId) {
    if (!ivsEnable_) {
        return false;
    }
    AttachIvsAnalysis(playerId, nodeIndex, window);
    CIVSFrameAnalysis* overlay = Overlay(playerId);
    overlay->SetRuleDisplay(ruleEnable_);
    overlay->SetDetectDisplay(detectEnable_);
    overlay->SetFloorIdentification(floorIdentificationEnable_);
    const bool opened = overlay->SetDrawEnable(true);
    ivsDrawOpen_.Emit(playerId, opened);
    ivsRuleEnable_.Emit(playerId, ruleEnable_);
    return opened;
}

bool CIVSFrameAnalyCtrl::DetachIvsAnalysis(int playerId) {
    CIVSFrameAnalysis* overlay = Overlay(playerId);
    if (overlay == nullptr) {
        return false;
    }
    overlay->Stop();
    return true;
}

bool CIVSFrameAnalyCtrl::IsIVSEnabled(int playerId) {
    CIVSFrameAnalysis* overlay = Overlay(playerId);
    return overlay != nullptr && overlay->DrawingWanted();
}

bool CIVSFrameAnalyCtrl::IsRuleEnabled(int playerId) {
    CIVSFrameAnalysis* overlay = Overlay(playerId);
    return overlay != nullptr && overlay->RuleDisplay();
}

bool CIVSFrameAnalyCtrl::SetIVSEnable(bool enable) {
    ivsEnable_ = enable;
    for (auto& [playerId, overlay] : overlays_) {
        overlay->SetDrawEnable(enable);
        ivsDrawOpen_.Emit(playerId, enable);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::ResumeSelectedWinIVS() {
    for (auto& entry : overlays_) {
        entry.second->Start();
    }
    return true;
}

bool CIVSFrameAnalyCtrl::PauseSelectedWinIVS() {
    for (auto& entry : overlays_) {
        entry.second->Stop();
    }
    return true;
}

bool CIVSFrameAnalyCtrl::SetIVSTrackEnable(bool enable) {
    for (auto& entry : overlays_) {
        entry.second->SetTrackDisplay(enable);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::SetRuleEnable(bool enable) {
    ruleEnable_ = enable;
    for (auto& [playerId, overlay] : overlays_) {
        overlay->SetRuleDisplay(enable);
        overlay->SetTrackDisplay(enable);
        ivsRuleEnable_.Emit(playerId, enable);
    }
    return true;
}

CIVSFrameAnalysis* CIVSFrameAnalyCtrl::OverlayOfChannel(int channel) const {
    if (!players_ || players_->GetPlayChannel.empty()) {
        return nullptr;
    }
    for (const auto& [playerId, overlay] : overlays_) {
        if (playerId != 0 && players_->GetPlayChannel(playerId) == channel) {
            return overlay.get();
        }
    }
    return nullptr;
}

bool CIVSFrameAnalyCtrl::SetMasterSlaveObject(int channel, const char* classID, int objectID) {
    if (CIVSFrameAnalysis* overlay = OverlayOfChannel(channel)) {
        overlay->MarkTrackObject(objectID, classID);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::SetMasterSlaveObjectEx(int channel, const char* classID, int objectID,
                                                const char* trackStatus) {
    if (CIVSFrameAnalysis* overlay = OverlayOfChannel(channel)) {
        overlay->MarkTrackObjectEx(classID, objectID, trackStatus);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::SetIVSGeneralConfig(int channel, const char* szJsonMsg) {
    if (CIVSFrameAnalysis* overlay = OverlayOfChannel(channel)) {
        overlay->ApplyTextAttributes(szJsonMsg);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::SetIVSColor(int type, int red, int green, int blue) {
    const int colour = (red & 0xFF) + (green & 0xFF) * 256 + (blue & 0xFF) * 65536;
    for (auto& entry : overlays_) {
        entry.second->SetPen(type, colour);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::SetBoxTailEnable(bool enable) {
    for (auto& entry : overlays_) {
        entry.second->SetBoxTail(enable);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::SetDetectEnable(bool enable) {
    detectEnable_ = enable;
    for (auto& entry : overlays_) {
        entry.second->SetDetectDisplay(enable);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::SetFloorIdentificationEnable(bool enable) {
    floorIdentificationEnable_ = enable;
    for (auto& entry : overlays_) {
        entry.second->SetFloorIdentification(enable);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::SetTrackFilterByID(unsigned trackID) {
    for (auto& entry : overlays_) {
        entry.second->SetTrackFilter(trackID);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::SetThriCalibrate(bool enable) {
    thriCalibrateEnable_ = enable;
    for (auto& entry : overlays_) {
        entry.second->SetThriCalibrate(enable);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::SetIVSattribute(const char* szivsatr) {
    const std::string text = szivsatr == nullptr ? "" : szivsatr;
    for (auto& entry : overlays_) {
        entry.second->SetAttributeText(text);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::SetSpecialShape(int nSpecialShape, int nIsDrawRadarObjID) {
    for (auto& entry : overlays_) {
        entry.second->SetSpecialShape(nSpecialShape, nIsDrawRadarObjID);
    }
    return true;
}

bool CIVSFrameAnalyCtrl::ResetPlayerTrackOverlay(int playerId) {
    CIVSFrameAnalysis* overlay = Overlay(playerId);
    return overlay != nullptr && overlay->ResetTrackLayer();
}

void CIVSFrameAnalyCtrl::OnLocalFuncExit() {
    for (auto& entry : overlays_) {
        entry.second->SetDrawEnable(false);
    }
}

int CIVSFrameAnalyCtrl::ActivePlayer(int nodeIndex) const {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(nodeIndex) : 0;
}

void CIVSFrameAnalyCtrl::OnFuncStatusChanged(char* function, int nodeIndex, bool entering) {
    if (function == nullptr || (std::strcmp(function, "localEnlarge") != 0 && std::strcmp(function, "fisheye") != 0)) {
        return;
    }
    const int playerId = ActivePlayer(nodeIndex);
    if (entering) {
        DetachIvsAnalysis(playerId);
        ivsDrawOpen_.Emit(playerId, false);
        return;
    }
    if (!ivsEnable_) {
        ivsDrawOpen_.Emit(playerId, false);
        return;
    }
    const HWND window = display_ && !display_->GetWindowHandle.empty() ? display_->GetWindowHandle(nodeIndex) : nullptr;
    FeedIvsFrame(nodeIndex, window, playerId);
    ivsDrawOpen_.Emit(playerId, true);
}

}  // namespace Avcore
