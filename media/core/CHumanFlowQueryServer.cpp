#include "media/core/CHumanFlowQueryServer.h"

#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"

namespace Avcore {

namespace {

constexpr const char* kGranularityNames[3] = {"Hour", "Day", "Month"};
constexpr const char* kRuleTypeNames[2] = {"ManNumDetection", "NumberStat"};

// Read with asUInt: a number outside its range (which asUInt refuses by throwing) is none.
bool IsInteger(const Json::Value& value) {
    return value.isUInt();
}

const char* TextOrEmpty(const char* text) {
    return text == nullptr ? "" : text;
}

}  // namespace

CHumanFlowQueryServer::CHumanFlowQueryServer(const ComponentContext* context)
    : replyBuffer_(static_cast<std::size_t>(kReplyBufferSize), 0) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CHumanFlowQueryServer::OnImplComLoaded));
    using C = CHumanFlowQueryServer;
    using Foundation::MakeComMethod;
    // Page method "StartTrafficDataQuery": starts a search of the people counts of channel of deviceID from startTime to endTime (granularity 0 "Hour", 1 "Day", 2 "Month"; ruleType 0 "ManNumDetection", 1 "NumberStat"; MinStayTime seconds); the search token, or 0.
    bindings_.RegisterMethod("StartTrafficDataQuery", 0,
                             MakeComMethod(this, &C::StartTrafficDataQuery, "deviceID", "channel",
                                           "startTime", "endTime", "ruleType", "granularity", "MinStayTime"));
    // Page method "GetTrafficDataTotalCount": how many entries the search token found; -1 for an unknown token.
    bindings_.RegisterMethod("GetTrafficDataTotalCount", 0,
                             MakeComMethod(this, &C::GetTrafficDataTotalCount, "token"));
    // Page method "QueryTrafficData": count entries from beginIndex of the search token, as the device's JSON text ("" for an unknown token).
    bindings_.RegisterMethod("QueryTrafficData", 0,
                             MakeComMethod(this, &C::QueryTrafficData, "token", "beginIndex", "count"));
    // Page method "StopTrafficDataQuery": ends the search token; true when it existed.
    bindings_.RegisterMethod("StopTrafficDataQuery", 0,
                             MakeComMethod(this, &C::StopTrafficDataQuery, "token"));
}

void CHumanFlowQueryServer::OnImplComLoaded() {
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    if (!preLogoutConnected_) {
        preLogoutConnected_ = bindings_.Connect(
            "RemoteDevicePreLogoutSignal",
            fastdelegate::FastDelegate1<unsigned int>(this, &CHumanFlowQueryServer::OnPreLogout));
    }
}

const char* CHumanFlowQueryServer::Transmit(int deviceID, const Json::Value& request) {
    std::memset(replyBuffer_.data(), 0, replyBuffer_.size());
    if (remoteDevices_ && !remoteDevices_->TransmitInfoOf.empty()) {
        const std::string text = Foundation::WriteStyledJson(request);
        remoteDevices_->TransmitInfoOf(deviceID, text.c_str(), replyBuffer_.data(), kReplyBufferSize - 1,
                                       20000);
    }
    replyBuffer_.back() = '\0';
    return replyBuffer_.data();
}

unsigned int CHumanFlowQueryServer::ServiceObjectOf(int deviceID, int channel) {
    auto found = statObjects_.find(deviceID);
    if (found != statObjects_.end()) {
        return found->second;
    }
    Json::Value request;
    request["method"] = "videoStatServer.factory.instance";
    request["params"]["channel"] = channel;
    Json::Value reply;
    if (!Foundation::ParseJson(Transmit(deviceID, request), reply) || !reply.isObject() ||
        !IsInteger(reply["result"])) {
        return 0;
    }
    const unsigned int object = reply["result"].asUInt();
    statObjects_[deviceID] = object;
    return object;
}

unsigned int CHumanFlowQueryServer::StartTrafficDataQuery(unsigned int deviceID, int channel,
                                                          const char* startTime, const char* endTime,
                                                          int ruleType, int granularity, int MinStayTime) {
    if (static_cast<unsigned int>(granularity) > 2 || static_cast<unsigned int>(ruleType) > 1) {
        return 0;
    }
    const int device = static_cast<int>(deviceID);
    const unsigned int object = ServiceObjectOf(device, channel);
    if (object == 0) {
        return 0;
    }
    Json::Value request;
    request["method"] = "videoStatServer.startFind";
    Json::Value& condition = request["params"]["condition"];
    condition["StartTime"] = TextOrEmpty(startTime);
    condition["EndTime"] = TextOrEmpty(endTime);
    condition["Granularity"] = kGranularityNames[granularity];
    condition["RuleType"] = kRuleTypeNames[ruleType];
    condition["MinStayTime"] = MinStayTime;
    request["object"] = object;
    Json::Value reply;
    if (!Foundation::ParseJson(Transmit(device, request), reply) || !reply.isObject()) {
        return 0;
    }
    const Json::Value& result = reply["result"];
    const Json::Value& params = reply["params"];
    if (!result.isBool() || !result.asBool() || !params.isObject() || !IsInteger(params["token"])) {
        return 0;
    }
    const unsigned int token = params["token"].asUInt();
    const Json::Value& total = params["totalCount"];
    int totalCount = 0;
    if (total.isInt()) {
        totalCount = total.asInt();
    } else if (IsInteger(total)) {
        totalCount = static_cast<int>(total.asUInt());
    }
    findTable_.emplace(token, Find{device, object, totalCount});
    return token;
}

int CHumanFlowQueryServer::GetTrafficDataTotalCount(unsigned int token) {
    auto found = findTable_.find(token);
    return found == findTable_.end() ? -1 : found->second.totalCount;
}

const char* CHumanFlowQueryServer::QueryTrafficData(unsigned int token, int beginIndex, int count) {
    auto found = findTable_.find(token);
    if (found == findTable_.end()) {
        return "";
    }
    Json::Value request;
    request["method"] = "videoStatServer.doFind";
    request["params"]["token"] = token;
    request["params"]["beginNumber"] = beginIndex;
    request["params"]["count"] = count;
    request["object"] = found->second.serviceObject;
    return Transmit(found->second.deviceID, request);
}

bool CHumanFlowQueryServer::StopTrafficDataQuery(unsigned int token) {
    auto found = findTable_.find(token);
    if (found == findTable_.end()) {
        return false;
    }
    Json::Value request;
    request["method"] = "videoStatServer.stopFind";
    request["params"]["token"] = token;
    request["object"] = found->second.serviceObject;
    Transmit(found->second.deviceID, request);
    findTable_.erase(token);
    return true;
}

void CHumanFlowQueryServer::OnPreLogout(unsigned int deviceID) {
    for (const auto& [device, object] : statObjects_) {
        Json::Value request;
        request["method"] = "videoStatServer.destroy";
        request["object"] = object;
        Transmit(static_cast<int>(deviceID), request);
    }
}

}  // namespace Avcore
