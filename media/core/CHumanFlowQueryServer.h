#pragma once
// Page queries of the people-counting statistics a device keeps, through the device's
// "videoStatServer" find sequence over the device client's JSON transmit. The state lives on the
// component thread; the device's part runs on the device's worker (or, for a caller that waits, on
// the calling thread), and its completion changes the state.
#include <json/json.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"

namespace Avcore {

class CHumanFlowQueryServer {
  public:
    static constexpr int kReplyBufferSize = 512000;

    explicit CHumanFlowQueryServer(const ComponentContext* context);
    CHumanFlowQueryServer(const CHumanFlowQueryServer&) = delete;
    CHumanFlowQueryServer& operator=(const CHumanFlowQueryServer&) = delete;
    ~CHumanFlowQueryServer();

    // Page methods: each device one waits for the device (the page host's and the older interface's
    // road); its ...Later sibling answers once the device's worker is done.
    unsigned int StartTrafficDataQuery(unsigned int deviceID, int channel, const char* startTime,
                                       const char* endTime, int ruleType, int granularity, int MinStayTime);
    void StartTrafficDataQueryLater(unsigned int deviceID, int channel, const char* startTime,
                                    const char* endTime, int ruleType, int granularity, int MinStayTime,
                                    int id);
    int GetTrafficDataTotalCount(unsigned int token);
    const char* QueryTrafficData(unsigned int token, int beginIndex, int count);
    void QueryTrafficDataLater(unsigned int token, int beginIndex, int count, int id);
    bool StopTrafficDataQuery(unsigned int token);
    void StopTrafficDataQueryLater(unsigned int token, int id);

  private:
    struct Find {
        int deviceID;
        unsigned int serviceObject;
        int totalCount;
    };

    // What a start asks of the device, and what the device's part of it brought back.
    struct StartAsk {
        int channel = 0;
        unsigned int knownObject = 0;  // the device's service object when known already
        Json::Value startFind;         // without its "object"
    };
    struct Started {
        unsigned int object = 0;
        unsigned int token = 0;
        int totalCount = 0;
    };

    void OnImplComLoaded();
    void OnPreLogout(unsigned int deviceID);
    // The device's part, on whichever thread the line runs: nothing of this object is touched.
    // Transmit answers the reply text, "" when nothing came back.
    static std::string Transmit(Partsdeck::IDeviceLine& line, const Json::Value& request);
    static Started StartFind(Partsdeck::IDeviceLine& line, const StartAsk& ask);
    static void DestroyObjects(Partsdeck::IDeviceLine& line, const std::vector<unsigned int>& objects);
    // False (with nothing asked) for a granularity or rule type outside the tables.
    bool AskOfStart(unsigned int deviceID, int channel, const char* startTime, const char* endTime,
                    int ruleType, int granularity, int MinStayTime, StartAsk& ask) const;
    // Keeps what a start found; its token, 0 for none.
    unsigned int KeepStarted(int deviceID, const Started& started);
    static Json::Value DoFindRequest(const Find& find, unsigned int token, int beginIndex, int count);
    static Json::Value StopFindRequest(const Find& find, unsigned int token);
    std::vector<unsigned int> ObjectsToDestroy() const;

    ComponentContext context_{};
    HostBindings bindings_{context_};
    std::map<int, unsigned int> statObjects_;
    std::map<unsigned int, Find> findTable_;
    // Per device, counted up by each pre-logout: a start that comes back to another count
    // belongs to a login that ended.
    std::map<int, std::uint64_t> loginGeneration_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    std::string reply_;  // what the synchronous QueryTrafficData answered last
    bool preLogoutConnected_ = false;
    LivenessFlag alive_ = MakeLivenessFlag();
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CHumanFlowQueryServer);
