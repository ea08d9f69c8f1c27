#pragma once
// Tilebridge::CTilebridge: lets pages of the older page interface run unchanged. A page that
// declares the web type "gen4.0" gets the older method names, each answered by current page methods
// called synchronously through the host, and (on the ActiveX path) the current events in their older
// forms, as listener calls or older JSON texts. Every page gets the network protocol "Protocol2" and
// the host's "NoticeInitializedSignal" when its view is created. Component thread, except the two
// entry points that other threads reach (ForwardPageEvent, the snapshot signal), which copy what
// they got and hand it over to the component thread.
#include <json/json.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "framework/Any.h"
#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IAdaptorSet.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPTZLocateSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/wpRect.h"

struct HWND__;

namespace Panekit {
class IElement;
class IView;
}  // namespace Panekit

namespace Tilebridge {

class CTilebridge {
  public:
    // Receives the "params" of one current event.
    using EventHandler = fastdelegate::FastDelegate1<const Json::Value&>;

    explicit CTilebridge(const ComponentContext* context);
    CTilebridge(const CTilebridge&) = delete;
    CTilebridge& operator=(const CTilebridge&) = delete;
    ~CTilebridge();

    // Inserts {name -> handler} into the event table; an entry already there stays (false then).
    bool AddEventHandler(const std::string& eventName, EventHandler handler);
    // Takes the entry out when it is this handler's (an object that goes before the adaptor).
    void RemoveEventHandler(const std::string& eventName, EventHandler handler);
    // The translated call and its reply reading (see TranslatedCall.h).
    std::string CallCurrentMethod(const char* method, const Json::Value& params);
    Foundation::Any ReadReplyResult(const std::string& reply);

    // Slot 0 of Partsdeck::IAdaptorSet: one text the host would have sent to the page; may come on
    // any thread.
    void ForwardPageEvent(const char* text);

    // Translates the next status report of the player into the older "StateChanged", once; made by
    // the older live-view connection. False when the player set cannot be reached.
    bool WatchFirstPlayerStatus(int playerId);

    bool IsActive() const { return active_; }

    // ---- Older methods of the login, live view and windows ----
    long LoginDeviceEx(const char* ip, long port, const char* username, const char* password, long specCap);
    bool ConnectRealVideo(long channel, long stream);
    bool SetFullScreenMode(int fullscreen);
    bool OnFullScreenClk();
    bool SubVideoWndCtrl(long style, long state);
    bool ControlTalkingFlag(int flag);
    const char* GetPlayedTime(int playerId);
    bool SnapOnePicture(const char* path, const char* format, bool flag);
    bool ShowImageInWindow(const char* path, bool enable);
    bool SetFilter(const char* filter);
    bool SetFilename(const char* filename);
    bool ShowOpen();
    bool ShowSave();
    const char* GetConfigPath(long type);
    bool PostOneHttpRequest(const char* url, const char* fileName, const char* contentType,
                            const char* sessionID, const char* event);
    bool RequestOneCGIInteraction(const char* url, const char* fileName, const char* event);
    bool SetConfig(const char* name, const char* table);
    bool SetShowMultiScreenModeNumber(int mode);
    bool SetFeShowModeNumber(int mode);
    int CreateAiHeatMap(const char* begTime, const char* endTime, int type, int ptzID);

    // ---- Older methods that are one current call each ----
    bool ControlTalking(int sampleRate, int depth, const char* encode, bool enable);
    bool SetVideoWndNum(int num);
    bool CatchPicture(int format, const char* path);
    bool RecordVideo(const char* path, int format, bool enable);
    bool SetColor(int regionIndex, int brightness, int contrast, int saturation, int hue);
    bool PartialEnlarged(bool enable);
    bool SetAutoAFEnable(bool enable);
    bool CheckFuncSupport(int funcType);
    bool WriteFile(const char* path, const char* buffer, const char* mode);
    bool ShowFileBrowse();
    bool SetConfigPath(long type, const char* path);
    bool SetShowMode(int mode);
    bool SetAntiAliasMode(int mode);
    bool SetMouseDrawEnable(long enable);
    bool SetTranslateString(const char* str);
    bool StartJpegVideoJoin(int channel);
    bool SetLensInfoEx(const char* info);
    bool ActiveCrowdDistriMap(bool enable, int winID);
    bool ShowRuleState(bool enable);
    bool StartRecvFacePic();

  private:
    // Signal handlers.
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void OnPluginViewCreate(HWND__* window);
    void OnWebType();
    void OnRemoteDevicePreLogout(unsigned int loginHandle);
    void OnCatchOnePicture(int channel, const char* name, int width, int height);
    void OnModeChanged(int mode);
    void OnVideoRegionChange(int window, const wpRect& ignored);
    bool OnFirstPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                             Partsdeck::IPlayerMgrSet::PlayingSubState subState);

    // Activation for "gen4.0".
    void RegisterOlderMethods();
    void RegisterOlderMethod(const char* name, Foundation::IComInterface* method);
    void ActivateEvents();
    void InsertEventTable();
    void ConnectActivationSignals();

    // Event translation, on the component thread.
    void HandlePageEvent(const std::string& text);
    void SendCatchPicture(const std::string& name);
    void SendMessageText(const std::string& text);
    // Runs `work` on the component thread unless the adaptor is gone by then.
    template <class Work>
    void RunOnComponentThread(Work work);

    // The handlers of the event table.
    void OnLocalEnlargingCancelled(const Json::Value& params);
    void OnSelectedFileInfo(const Json::Value& params);
    void OnSelectedDirectory(const Json::Value& params);
    void OnFocusStatus(const Json::Value& params);
    void OnRegionEvent(const Json::Value& params);
    void OnSelectLocolFocusRegion(const Json::Value& params);
    void OnConfigFileExported(const Json::Value& params);
    void OnConfigFileImported(const Json::Value& params);
    void OnMeasureDistance(const Json::Value& params);
    void OnResolutionChange(const Json::Value& params);
    void OnJpegVideoJoinInfo(const Json::Value& params);
    void OnMotionDetectConfig(const Json::Value& params);
    void OnSnapOnePictureResult(const Json::Value& params);
    void OnRealTimeVideoException(const Json::Value& params);
    void OnRecordDiskFull(const Json::Value& params);
    void OnWorkSuitInfoRegister(const Json::Value& params);
    void OnWorkSuitRegPicNum(const Json::Value& params);
    void OnKeepRegionInfo(const Json::Value& params);
    void OnFDPictureUrl(const Json::Value& params);
    void OnFRPictureUrl(const Json::Value& params);
    void OnHumanTrait(const Json::Value& params);
    void OnTrafficJunction(const Json::Value& params);
    void OnSplitMode(const Json::Value& params);
    void OnHeatMapStatus(const Json::Value& params);
    void OnFeInstallMode(const Json::Value& params);
    void SendConfigFileMessage(const char* event, const std::string& url, const Json::Value& params);

    // One current call whose result the older method takes as a truth value.
    bool CallForBool(const char* method, const Json::Value& params);
    bool EnableByName(const char* method, bool enable);
    bool SnapshotOfSelectedWindow(long format);
    Panekit::IElement* ImageElementOf(int window);
    Panekit::IElement* MadeImageElement(int window, std::map<int, Panekit::IElement*>& elements);
    void PlaceImageElement();

    // Interface-set slots of the display, players, device login and customer facts.
    int SelectedNode();
    int ActivePlayerOf(int node);
    int LastLoginResult();
    std::string StoragePathOf(const char* key);
    Panekit::IView* NodeView(int node);

    int16_t loginProtocol_ = 0;
    int16_t connectedProtocol_ = -1;
    int32_t connectedStream_ = -1;
    int32_t connectedChannel_ = -1;
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> multiNodeDisplaySet_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgrSet_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManagerSet_;
    Foundation::CSharedPtr<Partsdeck::IAdaptorSet> adaptorSet_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfoSet_;
    Foundation::CSharedPtr<Partsdeck::IPTZLocateSet> ptzLocateSet_;
    std::map<std::string, EventHandler> eventHandlers_;
    std::string fileFilter_;
    std::string defaultFileName_;
    std::string configPathText_;
    std::string exportUrl_;
    std::string importUrl_;
    // The picture over the video: each window's element, its spare (where a new picture is read before
    // it takes the element's place, so one that cannot be read changes nothing shown), and the one it
    // shows through now.
    std::map<int, Panekit::IElement*> imageElements_;
    std::map<int, Panekit::IElement*> spareImageElements_;
    Panekit::IElement* imageElement_ = nullptr;
    int imageWindow_ = -1;
    int32_t lastPlayerId_ = 0;
    bool loggedIn_ = false;
    int loggedInDevice_ = 0;  // the device of that login
    std::string authorityList_;

    bool active_ = false;
    bool activationSignalsConnected_ = false;
    bool olderMethodsRegistered_ = false;
    bool hostSignalsConnected_ = false;
    std::string playedTimeText_;
    bool imageShown_ = false;
    // Tasks handed to the component thread hold a weak share: released with the object, so a task
    // that runs later finds it gone.
    std::shared_ptr<int> liveness_ = std::make_shared<int>(0);
};

}  // namespace Tilebridge

FOUNDATION_TYPE_NAME(class, Tilebridge::CTilebridge);
