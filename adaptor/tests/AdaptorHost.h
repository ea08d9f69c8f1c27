#pragma once
// A host for the adaptor as the page host runs it: the framework's registries and host signals, the
// signals the media component registers, the six interface sets (the customer facts and the player
// set with real state), a text sink that hands texts to the adaptor's slot before the page, listener
// calls recorded with their decoded arguments and thread, and current page methods of any
// signature that record the "params" they are called with.
#include <json/json.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adaptor/CPlayback.h"
#include "adaptor/CRegionClip.h"
#include "adaptor/CTilebridge.h"
#include "adaptor/CVideoAnalyse.h"
#include "framework/CHostRegistries.h"
#include "framework/CHostSignals.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/IComInterface.h"
#include "framework/SharedPtr.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/IAdaptorSet.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPTZLocateSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRulepenFactorySet.h"
#include "interfaces/types/wpRect.h"

namespace AdaptorTesting {

// One listener call as the page would see it: each argument as JSON (int, double, bool, string or
// null for an empty text) with its type code.
struct ListenerCall {
    std::string name;
    std::vector<Json::Value> args;
    std::vector<int> types;
    std::thread::id thread;
};

// What a current page method got: its "params" in call order.
using CallLog = std::vector<Json::Value>;

// A current page method: parameter names with their kinds ('i' number, 'b' boolean, 's' string), a
// fixed result, and a log of its calls. Matches requests as the dispatcher's own methods do.
class FakeMethod final : public Foundation::IComInterface {
  public:
    FakeMethod(std::vector<std::pair<std::string, char>> params, Json::Value result, CallLog& log);
    int GetParamCount() override { return static_cast<int>(params_.size()); }
    const char* GetParamDescription() override { return description_.c_str(); }
    bool CheckParams(char* nameBuffer, int count) override;
    bool MatchParams(int count, const char* request) override;
    bool Invoke(int id, const char* request, Foundation::ResultSink* sink) override;
    bool MatchParsedParams(int count, const Json::Value& params, Foundation::IRequestText&) override;
    bool InvokeParsed(int id, const Json::Value& params, Foundation::IRequestText&,
                      Foundation::ResultSink* sink) override;

  private:
    bool Accepts(int count, const Json::Value& params) const;

    std::vector<std::pair<std::string, char>> params_;
    Json::Value result_;
    CallLog& log_;
    std::string description_;
};

class AdaptorHost {
  public:
    using StatusSignal = Foundation::CSignal<bool(int, int, Partsdeck::IPlayerMgrSet::PlayerStatus,
                                                  Partsdeck::IPlayerMgrSet::PlayingSubState)>;

    AdaptorHost();
    ~AdaptorHost();
    AdaptorHost(const AdaptorHost&) = delete;
    AdaptorHost& operator=(const AdaptorHost&) = delete;

    // A new adaptor object, registered as its loader does, then the host's start-up signals.
    Tilebridge::CTilebridge& CreateAdaptor();
    // The playback object, made after the adaptor as the library's loaders make them.
    Tilebridge::CPlayback& CreatePlayback();
    // The region clip and the analysis-shape objects, in the library's order after those two.
    Tilebridge::CRegionClip& CreateRegionClip();
    Tilebridge::CVideoAnalyse& CreateVideoAnalyse();
    void Start();
    // The page sets its web type: stored, then "WebTypeSignal".
    void SetWebType(const std::string& webType);
    // A page call through the dispatcher; its reply (null when none).
    Json::Value Call(const std::string& method, const Json::Value& params);
    // A current page method that records its calls; `result` is its "result".
    void AddCurrentMethod(const std::string& name, std::vector<std::pair<std::string, char>> params,
                          Json::Value result);
    const CallLog& CallsOf(const std::string& name) { return calls_[name]; }
    // SendPageText as the page host does it: to the adaptor's slot when filled, else to the page.
    void SendPageText(const char* text);

    std::vector<ListenerCall> Listened() const;
    std::vector<ListenerCall> Listened(const std::string& name) const;
    void ClearListened();
    std::vector<std::string> PageTexts() const { return page_.Strings(); }
    void ClearPageTexts() { page_.Clear(); }
    // Every request text of CallMethodSync, in order.
    const std::vector<std::string>& SyncRequests() const { return syncRequests_; }
    void ClearSyncRequests() { syncRequests_.clear(); }
    // Names in the order they reached RegisterMethod.
    const std::vector<std::string>& RegisteredNames() const { return registered_; }

    Foundation::CHostRegistries registries;
    ComponentContext context{};
    Foundation::CHostSignals hostSignals;
    HostTesting::TaskQueue tasks;
    Foundation::CSignal0<> webTypeSignal;
    Foundation::CSignal1<unsigned int> preLogoutSignal;
    Foundation::CSignal4<int, const char*, int, int> catchOnePicture;
    Foundation::CSignal1<int> modeChanged;
    Foundation::CSignal2<int, const wpRect&> regionChanged;
    Foundation::CSharedPtr<Partsdeck::IAdaptorSet> adaptorSet;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerMgr;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices;
    Foundation::CSharedPtr<Partsdeck::IPTZLocateSet> ptzLocate;
    Foundation::CSharedPtr<Partsdeck::IRulepenFactorySet> shapeFactory;
    std::vector<std::string> protocols;  // every SetNetProtocolType, in order
    std::map<int, std::unique_ptr<StatusSignal>> playerStatus;

  private:
    void OnReply(const char* text) { page_.Add(text); }
    bool RegisterMethod(const char* name, int level, Foundation::IComInterface* method);
    int RunTask(Foundation::ITask* task) { return tasks.Run(task); }
    const char* CallMethodSync(const char* request);
    void InvokePageListener(const char* name, PageListenerArg* args, int count);
    const char* GetWebType() { return webType_.c_str(); }
    bool SetNetProtocolType(const char* protocol);
    bool ConnectPlayerStatus(int playerId, Partsdeck::IPlayerMgrSet::StatusHandler handler);
    bool DisconnectPlayerStatus(int playerId, Partsdeck::IPlayerMgrSet::StatusHandler handler);

    HostTesting::PageTexts page_;
    std::string webType_;
    int nextId_ = 1;
    std::vector<std::string> registered_;
    std::vector<std::string> syncRequests_;
    std::map<std::string, CallLog> calls_;
    mutable std::mutex listenedLock_;
    std::vector<ListenerCall> listened_;
};

}  // namespace AdaptorTesting
