#pragma once
// The page's switchboard of the analysis overlay: one overlay per player, made when the player asks
// (`Partsdeck::IIVSFrameAnalyCtrlSet`), switched by the page's analysis settings, closed while a
// window shows its digital zoom or fisheye function. Fires "IvsDrawOpen" and "IvsRuleEnableSignal"
// (player ID, flag) for the other parts of the component.
#include <map>
#include <memory>
#include <string>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/WinTypes.h"
#include "media/core/HostBindings.h"
#include "media/events/CIVSFrameAnalysis.h"

namespace Avcore {

class CIVSFrameAnalyCtrl {
  public:
    explicit CIVSFrameAnalyCtrl(const ComponentContext* context);
    CIVSFrameAnalyCtrl(const CIVSFrameAnalyCtrl&) = delete;
    CIVSFrameAnalyCtrl& operator=(const CIVSFrameAnalyCtrl&) = delete;
    ~CIVSFrameAnalyCtrl();

    // The interface set.
    bool AttachIvsAnalysis(int playerId, int nodeIndex, HWND window);
    bool FeedIvsFrame(int nodeIndex, HWND window, int playerId);
    bool DetachIvsAnalysis(int playerId);
    bool IsIVSEnabled(int playerId);
    bool IsRuleEnabled(int playerId);

    // Page methods (every one answers true).
    bool SetIVSEnable(bool enable);
    bool ResumeSelectedWinIVS();
    bool PauseSelectedWinIVS();
    bool SetIVSTrackEnable(bool enable);
    bool SetRuleEnable(bool enable);
    bool SetMasterSlaveObject(int channel, const char* classID, int objectID);
    bool SetMasterSlaveObjectEx(int channel, const char* classID, int objectID, const char* trackStatus);
    bool SetIVSGeneralConfig(int channel, const char* szJsonMsg);
    bool SetIVSColor(int type, int red, int green, int blue);
    bool SetBoxTailEnable(bool enable);
    bool SetDetectEnable(bool enable);
    bool SetFloorIdentificationEnable(bool enable);
    bool SetTrackFilterByID(unsigned trackID);
    bool SetThriCalibrate(bool enable);
    bool SetIVSattribute(const char* szivsatr);
    bool SetSpecialShape(int nSpecialShape, int nIsDrawRadarObjID);

    bool ResetPlayerTrackOverlay(int playerId);
    CIVSFrameAnalysis* Overlay(int playerId) const;

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void OnLocalFuncExit();
    void OnFuncStatusChanged(char* function, int nodeIndex, bool entering);
    // The first overlay (ascending player ID, 0 skipped) whose player shows the channel; null for none.
    CIVSFrameAnalysis* OverlayOfChannel(int channel) const;
    int ActivePlayer(int nodeIndex) const;

    ComponentContext context_{};
    std::map<int, std::unique_ptr<CIVSFrameAnalysis>> overlays_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    bool ivsEnable_ = false;
    bool ruleEnable_ = true;
    bool floorIdentificationEnable_ = true;
    bool thriCalibrateEnable_ = false;
    bool detectEnable_ = false;
    Foundation::CSignal2<int, bool> ivsDrawOpen_;
    Foundation::CSignal2<int, bool> ivsRuleEnable_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CIVSFrameAnalyCtrl);
