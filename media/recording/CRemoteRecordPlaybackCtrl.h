#pragma once
// Plays device recordings in the display windows: finds or makes the window's playback player,
// checks the replay right of the record's channel, and opens the record's playback stream. It also
// joins the open playback windows into one synchronised play group of the play library and answers
// the play time of the selected window. Pause, speed, steps and stop are the player manager's page
// methods, which reach the players through the operations they lend it.
#include <json/json.h>

#include <map>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/INameFormatConfigMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IPromptDisplaySet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileStreamMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/LaterCalls.h"
#include "media/recording/CRemoteRecordPlayer.h"

namespace Avcore {

class CRemoteRecordPlaybackCtrl {
  public:
    static constexpr size_t kMaxFileInfoLength = 1024;
    static constexpr size_t kMaxLocateTimeLength = 20;

    explicit CRemoteRecordPlaybackCtrl(const ComponentContext* context);
    CRemoteRecordPlaybackCtrl(const CRemoteRecordPlaybackCtrl&) = delete;
    CRemoteRecordPlaybackCtrl& operator=(const CRemoteRecordPlaybackCtrl&) = delete;
    ~CRemoteRecordPlaybackCtrl();

    // Page methods, in the order the dispatcher tries them.
    int PlayInNodeText(int viewIndex, int deviceID, int port, const char* fileInfo, const char* locateTime);
    int PlayInNodeObject(int viewIndex, int deviceID, int port, const Json::Value& fileInfo,
                         const char* locateTime);
    int PlaySelectedText(int deviceID, int port, const char* fileInfo, const char* locateTime);
    int PlaySelectedObject(int deviceID, int port, const Json::Value& fileInfo, const char* locateTime);
    int PlayRecordText(const char* fileInfo, const char* locateTime);
    int PlayRecordObject(const Json::Value& fileInfo, const char* locateTime);
    int PlayNodeWindowText(int viewIndex, int deviceID, const char* fileInfo, const char* locateTime);
    int PlayNodeWindowObject(int viewIndex, int deviceID, const Json::Value& fileInfo,
                             const char* locateTime);
    int PlayTimeSpan(int viewIndex, int deviceID, const char* fileInfo);
    // The later sibling of a page method above (Body), with the call's id last: the body runs with
    // the device stream started on the device's worker, and the id hears the body's value.
    template <auto Body, class... A>
    void Later(A... args, int id);
    const char* GetPlayTime();
    bool SetPlayRefWin(int nWinID, bool enable);

  private:
    void RegisterMethods();
    void OnImplComLoaded();
    void OnPluginInitialized();
    void OnCommonComExit() {}
    void OnRemoteComExit();
    void OnDeviceDisconnect(unsigned int deviceId);
    void CopyStreamSlots();

    // The record as JSON from the page's text; false when too long or not JSON.
    static bool ParseRecord(const char* fileInfo, const char* locateTime, Json::Value& record);
    void SelectNode(int viewIndex);
    int WindowOfNode(int viewIndex);
    // From the device deviceID (0: the latest login); 0 for a device not logged in.
    int PlayInSelectedWindow(const Json::Value& fileInfo, const char* locateTime, int deviceID = 0);
    int OpenInWindow(const Json::Value& fileInfo, unsigned int deviceId, int windowId,
                     const char* locateTime);
    bool HasReplayRight(unsigned int deviceId, int channel);
    CRemoteRecordPlayer& PlayerOfWindow(int windowId);
    CRemoteRecordPlayer* FindPlayer(int windowId);
    bool OpenPlayGroup(int nWinID);
    bool ClosePlayGroup();

    // One player per window, keyed by the window id alone: a player id of a window never changes.
    std::map<int, std::unique_ptr<CRemoteRecordPlayer>> players_;
    std::map<int, std::string> startTexts_;
    ComponentContext context_{};
    LaterCalls later_{&context_};
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPromptDisplaySet> prompts_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Partsdeck::IRemoteFileStreamMgrSet streamSlots_{};
    Foundation::CSharedPtr<Partsdeck::INameFormatConfigMgrSet> nameFormats_;
    std::string timeText_;
    int referenceWindow_ = 0;
    int playGroup_ = 0;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRemoteRecordPlaybackCtrl);
