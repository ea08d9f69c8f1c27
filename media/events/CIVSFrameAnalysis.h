#pragma once
// The analysis overlay of one player: opens the overlay drawer on the player's play port, feeds it
// the analysis packets the play library delivers for the player (rules, tracks, alarms, JSON
// overlays), lets it paint through the player's overlay-draw signal and draws the extra marks of its
// buffers. A left click on the video asks the drawer for the object under the pointer and reports it
// to the page ("IPCManualTrack").
//
// Page settings come on the component thread; packets, paints and the drawer's callbacks on the play
// library's and the drawer's threads. The drawer is opened and closed only on the component thread,
// and `Stop` disconnects the signals first and returns once callbacks in flight have ended.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "interfaces/types/WinTypes.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"
#include "media/events/CIntelligentDrawInforPublisherMgr.h"
#include "media/events/COverlayExtraDraw.h"
#include "sdkshelf/sketchlay/SketchlayApi.h"

namespace Avcore {

class CIVSFrameAnalysis : public Foundation::IWinEventHandler {
  public:
    CIVSFrameAnalysis(int nodeIndex, HWND window, int playerId, const ComponentContext* context);
    CIVSFrameAnalysis(const CIVSFrameAnalysis&) = delete;
    CIVSFrameAnalysis& operator=(const CIVSFrameAnalysis&) = delete;
    ~CIVSFrameAnalysis() override;

    bool SetDrawEnable(bool on);
    bool Start();
    void Stop();

    void SetRuleDisplay(bool on);
    void SetTrackDisplay(bool on);
    void SetDetectDisplay(bool on);
    void SetThriCalibrate(bool on);
    void SetFloorIdentification(bool on) { floorIdentification_ = on; }
    void ApplyTextAttributes(const char* json);
    void MarkTrackObject(int objectId, const char* objectClass);
    void MarkTrackObjectEx(const char* objectClass, int objectId, const char* status);
    void SetBoxTail(bool on);
    void SetTrackFilter(unsigned trackId);
    void SetPen(int pen, int colour);
    // Layer 2 off and cleared; false when the drawer is closed.
    bool ResetTrackLayer();
    void SetAttributeText(const std::string& text) { extra_.SetAttributeText(text); }
    void SetSpecialShape(int mask, int radarObjIdSwitch) { extra_.SetSpecialShape(mask, radarObjIdSwitch); }

    int Port() const { return port_; }
    bool IsOpen() const { return port_ > 0; }
    bool DrawingWanted() const { return drawingWanted_; }
    bool RuleDisplay() const { return ruleDisplay_; }
    bool TrackDisplay() const { return trackDisplay_; }
    int CoordinateRange() const { return coordinateRange_; }
    int PlayerId() const { return playerId_; }

    bool AcceptLButtonDown(int, WinEventArgs*, int* bid, int* rank) override;
    int OnLButtonDown(WinEventArgs* event, int) override;

    // The player's signals (public for the players' threads).
    bool OnOverlayDraw(int node, long port, HDC dc);
    bool OnAnalysisData(int player, char* buffer, long type, long lengthA, long lengthB, void* reserved);

  private:
    static int TranslateCallback(const char* key, int keyLength, char* out, int* outLength, void* user);
    static void ExtraDrawCallback(int type, void* buffer, int length, void* user);
    void OnExtraDraw(int type, void* buffer, int length);
    void OnSplitModeCreated(int nodeIndex, char* mode);

    int QueryStamp(int port) const;
    void SendTrackConfig(const SketchlayApi::IvsTrackConfig& config);
    void SendTextConfig();
    // False for a packet past its kind's bound (dropped and counted).
    static bool Admitted(long type, long length);
    // True when the text was handed to the drawer as a JSON overlay.
    bool RouteJson(int port, const char* text, int length, int value);
    void FeedRules(int port, const char* text, int value);
    void FeedAlarms(int port, const char* text);
    void ApplyDisplays();
    void Connect();
    void Disconnect();
    wpRect NodeRect() const;

    int nodeIndex_;
    HWND window_;
    int playerId_;
    std::atomic<int> port_{0};
    ComponentContext context_{};
    std::atomic<bool> drawingWanted_{false};
    std::atomic<bool> ruleDisplay_{true};
    std::atomic<bool> trackDisplay_{true};
    std::atomic<bool> thriCalibrate_{false};
    std::atomic<bool> detectDisplay_{false};
    std::atomic<bool> floorIdentification_{true};
    std::atomic<int> coordinateRange_{8191};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    int followedObjectId_ = 0;
    SketchlayApi::IvsTextConfig textConfig_{};
    bool textConfigSet_ = false;
    std::vector<int> textRuleTypes_;
    std::atomic<int> lastShapeMarker_{0};
    COverlayExtraDraw extra_{context_};
    Foundation::CSignal2<int, int> alarmInfo_;  // "AlarmInfo" (class index, object ID)
    CIntelligentDrawInforPublisherMgr::Publisher publisher_;
    bool connected_ = false;
    // Held by the packet and paint callbacks; `Stop` takes it after disconnecting, so that it returns
    // only once callbacks in flight have ended.
    std::mutex inFlight_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore
