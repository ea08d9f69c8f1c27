#pragma once
// Page queries of the people-counting statistics a device keeps, through the device's
// "videoStatServer" find sequence over the device client's JSON transmit. Component thread only.
#include <json/json.h>

#include <map>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CHumanFlowQueryServer {
  public:
    static constexpr int kReplyBufferSize = 512000;

    explicit CHumanFlowQueryServer(const ComponentContext* context);
    CHumanFlowQueryServer(const CHumanFlowQueryServer&) = delete;
    CHumanFlowQueryServer& operator=(const CHumanFlowQueryServer&) = delete;

    unsigned int StartTrafficDataQuery(unsigned int deviceID, int channel, const char* startTime,
                                       const char* endTime, int ruleType, int granularity, int MinStayTime);
    int GetTrafficDataTotalCount(unsigned int token);
    const char* QueryTrafficData(unsigned int token, int beginIndex, int count);
    bool StopTrafficDataQuery(unsigned int token);

  private:
    struct Find {
        int deviceID;
        unsigned int serviceObject;
        int totalCount;
    };

    void OnImplComLoaded();
    void OnPreLogout(unsigned int deviceID);
    // Sends the request; the reply text, "" when nothing came back.
    const char* Transmit(int deviceID, const Json::Value& request);
    unsigned int ServiceObjectOf(int deviceID, int channel);

    ComponentContext context_{};
    HostBindings bindings_{context_};
    std::map<int, unsigned int> statObjects_;
    std::map<unsigned int, Find> findTable_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    std::vector<char> replyBuffer_;
    bool preLogoutConnected_ = false;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CHumanFlowQueryServer);
